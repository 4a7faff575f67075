#include "storage/summary/TSummaryInformation.h"

#include "storage/structured/TDocFileStream.h"

namespace nv {

namespace {

constexpr uint32_t kModeOpen = STGM_SHARE_EXCLUSIVE | STGM_READWRITE;              // 0x12
constexpr uint32_t kModeCreate = STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_WRITE;  // 0x1011

}  // namespace

const std::u16string TSummaryInformation::StreamName = u"\u0005SummaryInformation";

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
  if (check == STG_E_FILENOTFOUND || check == STG_E_PATHNOTFOUND)
    throw EFileNotExist("File: " + fileName + " not found.");
  StoragePtr root;
  if (Failed(check) || StgOpenStorageOnStore(std::move(store), STGM_READ | STGM_SHARE_DENY_NONE,
                                             &root) == STG_E_INVALIDHEADER)
    throw ENotDocFile("Not an OLE Doc file.");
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
    for (uint32_t id : {PID_TITLE, PID_SUBJECT, PID_AUTHOR, PID_KEYWORDS, PID_COMMENTS,
                        PID_TEMPLATE, PID_LASTAUTHOR, PID_REVNUMBER, PID_APPNAME})
      TextField(id)->clear();
    for (uint32_t id : {PID_PAGECOUNT, PID_WORDCOUNT, PID_CHARCOUNT}) *NumberField(id) = 0;
    set.EnumProperties(
        0, [this](uint32_t type, uint32_t id, int32_t arg, const TPropertyValue& value) {
          PropertyFound(type, id, arg, value);
        });
  }
  return loaded;
}

bool TSummaryInformation::SaveToStream(const StreamPtr& stream) {
  if (!stream) return false;
  TPropertySet set(ClassID, FormatID);
  set.AddSmallInt(CodePage, PID_CODEPAGE);
  set.AddString(fTitle, PID_TITLE);
  set.AddString(fSubject, PID_SUBJECT);
  set.AddString(fAuthor, PID_AUTHOR);
  set.AddString(fKeyWords, PID_KEYWORDS);
  set.AddString(fComments, PID_COMMENTS);
  set.AddString(fTemplate, PID_TEMPLATE);
  set.AddString(fLastSavedBy, PID_LASTAUTHOR);
  set.AddString(fRevisionNumber, PID_REVNUMBER);
  set.AddString(fNameOfCreatingApp, PID_APPNAME);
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
    if (field != nullptr && text != nullptr) *field = *text;
  } else if (varType == VT_I4) {
    int32_t* field = NumberField(propID);
    const auto* number = std::get_if<int32_t>(&value);
    if (field != nullptr && number != nullptr) *field = *number;
  }
}

}  // namespace nv
