// The document's summary information (title, subject, author and more): held in memory, read
// from and written to the standard summary-information stream of a compound file.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include "platform/cfb/CompoundFile.h"
#include "platform/fs/FileSystem.h"
#include "storage/propset/TPropertySet.h"

namespace nv {

// "File: <name> not found."
class EFileNotExist : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
// "Not an OLE Doc file."
class ENotDocFile : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
// "Unable to open Doc file."
class EUnableToOpenFile : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
// "Unable to open SummaryInformation stream." or "Unable to create SummaryInformation stream."
class EUnableToOpenStream : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TSummaryInformation {
 public:
  // Name of the stream in the root storage: character 5, then "SummaryInformation".
  static const std::u16string StreamName;
  // F29F85E0-4FF9-1068-AB91-08002B27B3D9
  static constexpr TPropertySet::TGuid FormatID = TPropertySet::MakeGuid(
      0xF29F85E0, 0x4FF9, 0x1068, {0xAB, 0x91, 0x08, 0x00, 0x2B, 0x27, 0xB3, 0xD9});
  static constexpr TPropertySet::TGuid ClassID{};
  // The code page the set declares: Windows-1252, or UTF-8 when a text holds a character that
  // Windows-1252 lacks; every text of the set is then written in UTF-8.
  static constexpr int16_t CodePage = 1252;
  static constexpr int16_t Utf8CodePage = -535;  // 65001 as the signed VT_I2 holds it

  // Property identifiers in the set.
  enum : uint32_t {
    PID_CODEPAGE = 1,
    PID_TITLE = 2,
    PID_SUBJECT = 3,
    PID_AUTHOR = 4,
    PID_KEYWORDS = 5,
    PID_COMMENTS = 6,
    PID_TEMPLATE = 7,
    PID_LASTAUTHOR = 8,
    PID_REVNUMBER = 9,
    PID_PAGECOUNT = 14,
    PID_WORDCOUNT = 15,
    PID_CHARCOUNT = 16,
    PID_APPNAME = 18,
  };

  // Texts are 8-bit system texts, kept byte for byte.
  const std::string& Title() const { return fTitle; }
  const std::string& Subject() const { return fSubject; }
  const std::string& Author() const { return fAuthor; }
  const std::string& KeyWords() const { return fKeyWords; }
  const std::string& Comments() const { return fComments; }
  const std::string& Template() const { return fTemplate; }
  const std::string& LastSavedBy() const { return fLastSavedBy; }
  const std::string& RevisionNumber() const { return fRevisionNumber; }
  const std::string& NameOfCreatingApp() const { return fNameOfCreatingApp; }
  int32_t NumberOfPages() const { return fNumberOfPages; }
  int32_t NumberOfWords() const { return fNumberOfWords; }
  int32_t NumberOfChars() const { return fNumberOfChars; }
  // The file last given to LoadFromFile; not stored in the set.
  const std::string& DocFileName() const { return fDocFileName; }

  void SetTitle(std::string v) { fTitle = std::move(v); }
  void SetSubject(std::string v) { fSubject = std::move(v); }
  void SetAuthor(std::string v) { fAuthor = std::move(v); }
  void SetKeyWords(std::string v) { fKeyWords = std::move(v); }
  void SetComments(std::string v) { fComments = std::move(v); }
  void SetTemplate(std::string v) { fTemplate = std::move(v); }
  void SetLastSavedBy(std::string v) { fLastSavedBy = std::move(v); }
  void SetRevisionNumber(std::string v) { fRevisionNumber = std::move(v); }
  void SetNameOfCreatingApp(std::string v) { fNameOfCreatingApp = std::move(v); }
  void SetNumberOfPages(int32_t v) { fNumberOfPages = v; }
  void SetNumberOfWords(int32_t v) { fNumberOfWords = v; }
  void SetNumberOfChars(int32_t v) { fNumberOfChars = v; }
  void SetDocFileName(std::string v) { fDocFileName = std::move(v); }

  // File names are the system's bytes, opened through `files`. Each returns true or throws
  // one of the four exceptions above; a failed write throws EWriteError. A stream that cannot
  // be read leaves the values as they were and LoadFromFile still returns true.
  bool LoadFromFile(const std::string& fileName, fs::TFileSystem& files = fs::SystemFileSystem());
  // Writes into the file's existing stream.
  bool SaveToFile(const std::string& fileName, fs::TFileSystem& files = fs::SystemFileSystem());
  // Creates the stream, replacing one that is there, and writes it.
  bool CreateInFile(const std::string& fileName, fs::TFileSystem& files = fs::SystemFileSystem());

  // On a stream already open. False without a stream; LoadFromStream also returns false when
  // the stream does not hold a whole property set, and then changes nothing.
  bool LoadFromStream(const StreamPtr& stream);
  // Writes the 13 properties: the code page (WrittenCodePage), the nine texts, the three
  // numbers. A set read with code page 65001 has its texts taken back by the text rule.
  bool SaveToStream(const StreamPtr& stream);
  // CodePage, or Utf8CodePage when any text is UTF-8 with a character outside Windows-1252.
  int16_t WrittenCodePage() const;

  // Takes one value handed over while loading: a VT_LPSTR text under a text's identifier or
  // a VT_I4 number under a number's identifier; anything else is ignored.
  void PropertyFound(uint32_t varType, uint32_t propID, int32_t userArg,
                     const TPropertyValue& value);

 private:
  enum class TFileOp { Load, Save, Create };
  bool FileOperation(const std::string& fileName, TFileOp op, fs::TFileSystem& files);
  std::string* TextField(uint32_t propID);
  int32_t* NumberField(uint32_t propID);

  std::string fTitle;
  std::string fSubject;
  std::string fAuthor;
  std::string fKeyWords;
  std::string fComments;
  std::string fTemplate;
  std::string fLastSavedBy;
  std::string fRevisionNumber;
  std::string fNameOfCreatingApp;
  int32_t fNumberOfPages = 0;
  int32_t fNumberOfWords = 0;
  int32_t fNumberOfChars = 0;
  std::string fDocFileName;
};

}  // namespace nv
