/*
 * Carries nine texts and three counts between member fields and a property set inside a compound
 * file. The three file calls share FileOperation, which checks the file, opens it exclusively,
 * gets the stream and hands it to LoadFromStream or SaveToStream; those two also work directly on
 * an open stream. TextField and NumberField map property identifiers to members, so loading and
 * saving use the same mapping. Saving picks one code page for the whole set, and loading undoes
 * that choice.
 */
#include "storage/summary/TSummaryInformation.h"

#include "platform/text/AnsiText.h"
#include "storage/structured/TDocFileStream.h"

namespace nv {

namespace {

// Serves both the storage and the stream, and for loading too, so a file that refuses writing
// cannot be loaded either.
constexpr uint32_t kModeOpen = STGM_SHARE_EXCLUSIVE | STGM_READWRITE;              // 0x12
constexpr uint32_t kModeCreate = STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_WRITE;  // 0x1011

}  // namespace

const std::u16string TSummaryInformation::StreamName = u"\u0005SummaryInformation";

namespace {

// Gives the order in which texts are written, so identifier 18 precedes the counts 14 to 16. The
// loops dereference TextField's result unchecked, so an identifier added here needs a case there.
constexpr uint32_t kTextIds[] = {
    TSummaryInformation::PID_TITLE,      TSummaryInformation::PID_SUBJECT,
    TSummaryInformation::PID_AUTHOR,     TSummaryInformation::PID_KEYWORDS,
    TSummaryInformation::PID_COMMENTS,   TSummaryInformation::PID_TEMPLATE,
    TSummaryInformation::PID_LASTAUTHOR, TSummaryInformation::PID_REVNUMBER,
    TSummaryInformation::PID_APPNAME};

// A text that the text rule keeps in UTF-8 (Windows-1252 cannot hold it).
bool NeedsUtf8(const std::string& text) {
  // An unchanged result from Utf8ToAnsi means the text could not be converted. Plain ASCII comes
  // back unchanged as well, which is why the multi-byte test has to come first.
  return text::IsMultiByteUtf8(text) && text::Utf8ToAnsi(text) == text;
}

}  // namespace

int16_t TSummaryInformation::WrittenCodePage() const {
  for (const std::string* text : {&fTitle, &fSubject, &fAuthor, &fKeyWords, &fComments, &fTemplate,
                                  &fLastSavedBy, &fRevisionNumber, &fNameOfCreatingApp}) {
    if (NeedsUtf8(*text)) return Utf8CodePage;
  }
  return CodePage;
}

// Returns a pointer into this object, or null for an identifier that names no text; PropertyFound
// relies on the null to skip unknown properties.
std::string* TSummaryInformation::TextField(uint32_t propID) {
  switch (propID) {
    case PID_TITLE:
      return &fTitle;
    case PID_SUBJECT:
      return &fSubject;
    case PID_AUTHOR:
      return &fAuthor;
    case PID_KEYWORDS:
      return &fKeyWords;
    case PID_COMMENTS:
      return &fComments;
    case PID_TEMPLATE:
      return &fTemplate;
    case PID_LASTAUTHOR:
      return &fLastSavedBy;
    case PID_REVNUMBER:
      return &fRevisionNumber;
    case PID_APPNAME:
      return &fNameOfCreatingApp;
    default:
      return nullptr;
  }
}

int32_t* TSummaryInformation::NumberField(uint32_t propID) {
  switch (propID) {
    case PID_PAGECOUNT:
      return &fNumberOfPages;
    case PID_WORDCOUNT:
      return &fNumberOfWords;
    case PID_CHARCOUNT:
      return &fNumberOfChars;
    default:
      return nullptr;
  }
}

bool TSummaryInformation::LoadFromFile(const std::string& fileName, fs::TFileSystem& files) {
  // Recorded before the file is opened, so the name stays even when the load throws.
  fDocFileName = fileName;
  return FileOperation(fileName, TFileOp::Load, files);
}

bool TSummaryInformation::SaveToFile(const std::string& fileName, fs::TFileSystem& files) {
  return FileOperation(fileName, TFileOp::Save, files);
}

bool TSummaryInformation::CreateInFile(const std::string& fileName, fs::TFileSystem& files) {
  return FileOperation(fileName, TFileOp::Create, files);
}

bool TSummaryInformation::FileOperation(const std::string& fileName, TFileOp op,
                                        fs::TFileSystem& files) {
  // A look without a lock first, as StgIsStorageFile takes one: is it there, is it ours.
  std::shared_ptr<cfb::TByteStore> store;
  const HRESULT check = files.OpenStore(fileName, cfb::TStoreMode::Peek, false, &store);
  // Both codes are failures too, so they must be tested before the general Failed(check) below,
  // which would report them as ENotDocFile.
  if (check == STG_E_FILENOTFOUND || check == STG_E_PATHNOTFOUND)
    throw EFileNotExist("File: " + fileName + " not found.");
  StoragePtr root;
  // Of the storage errors, just a bad header is decided here; another one is left for the
  // exclusive open below to report.
  if (Failed(check) || StgOpenStorageOnStore(std::move(store), STGM_READ | STGM_SHARE_DENY_NONE,
                                             &root) == STG_E_INVALIDHEADER)
    throw ENotDocFile("Not an OLE Doc file.");
  // The shared look must be released before the same file is opened exclusively.
  root.reset();

  if (Failed(files.OpenStore(fileName, cfb::TStoreMode::OpenReadWrite, true, &store)) ||
      StgOpenStorageOnStore(std::move(store), kModeOpen, &root) != S_OK || !root)
    throw EUnableToOpenFile("Unable to open Doc file.");

  StreamPtr stream;
  if (op == TFileOp::Create) {
    if (Failed(root->CreateStream(StreamName, kModeCreate, &stream)) || !stream)
      throw EUnableToOpenStream("Unable to create SummaryInformation stream.");
  } else {
    if (Failed(root->OpenStream(StreamName, kModeOpen, &stream)) || !stream)
      throw EUnableToOpenStream("Unable to open SummaryInformation stream.");
  }

  if (op == TFileOp::Load) {
    LoadFromStream(stream);
  } else {
    SaveToStream(stream);
    // The directory and allocation tables reach the file only here; a failure means the
    // stream may not be readable, so it is reported like a failed stream write.
    stream.reset();
    if (root->Commit(STGC_DEFAULT) != S_OK) throw EWriteError("Stream write error");
  }
  return true;
}

bool TSummaryInformation::LoadFromStream(const StreamPtr& stream) {
  if (!stream) return false;
  TDocFileStream docStream(stream);
  TPropertySet set(ClassID, FormatID);
  const bool loaded = set.LoadFromStream(&docStream);
  if (loaded) {
    // Resetting waits until the set has parsed, so a failed load keeps the old values, while a
    // property absent from a good set ends up empty or zero instead of keeping its previous value.
    for (uint32_t id : kTextIds) TextField(id)->clear();
    for (uint32_t id : {PID_PAGECOUNT, PID_WORDCOUNT, PID_CHARCOUNT}) *NumberField(id) = 0;
    // Conversion waits until the enumeration ends, because nothing here requires the code page to
    // precede the texts.
    bool utf8 = false;
    set.EnumProperties(
        0, [this, &utf8](uint32_t type, uint32_t id, int32_t arg, const TPropertyValue& value) {
          const auto* number = std::get_if<int32_t>(&value);
          // The cast makes 65001 and -535 compare equal, since 65001 - 65536 = -535.
          if (id == PID_CODEPAGE && type == VT_I2 && number)
            utf8 = static_cast<int16_t>(*number) == Utf8CodePage;
          PropertyFound(type, id, arg, value);
        });
    if (utf8) {
      for (uint32_t id : kTextIds) {
        std::string& text = *TextField(id);
        // Turns "caf\xC3\xA9" back into "caf\xE9". Bytes that are not valid UTF-8 despite the
        // declared code page are kept as read.
        if (text::IsValidUtf8(text)) text = text::Utf8ToAnsi(text);
      }
    }
  }
  return loaded;
}

bool TSummaryInformation::SaveToStream(const StreamPtr& stream) {
  if (!stream) return false;
  TPropertySet set(ClassID, FormatID);
  const int16_t codePage = WrittenCodePage();
  set.AddSmallInt(codePage, PID_CODEPAGE);
  for (uint32_t id : kTextIds) {
    const std::string& text = *TextField(id);
    set.AddString(codePage == Utf8CodePage ? text::AnsiToUtf8(text) : text, id);
  }
  set.AddInteger(fNumberOfPages, PID_PAGECOUNT);
  set.AddInteger(fNumberOfWords, PID_WORDCOUNT);
  set.AddInteger(fNumberOfChars, PID_CHARCOUNT);
  TDocFileStream docStream(stream);
  return set.SaveToStream(&docStream);
}

void TSummaryInformation::PropertyFound(uint32_t varType, uint32_t propID, int32_t /*userArg*/,
                                        const TPropertyValue& value) {
  if (varType == VT_LPSTR) {
    std::string* field = TextField(propID);
    const auto* text = std::get_if<std::string>(&value);
    // Type and value arrive separately, so a VT_LPSTR carrying a number is possible; the null
    // check then leaves the field alone.
    if (field != nullptr && text != nullptr) *field = *text;
  } else if (varType == VT_I4) {
    int32_t* field = NumberField(propID);
    const auto* number = std::get_if<int32_t>(&value);
    if (field != nullptr && number != nullptr) *field = *number;
  }
}

}  // namespace nv
