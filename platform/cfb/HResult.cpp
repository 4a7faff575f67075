/*
 * Turns a result code into a sentence for the user. Text picks the sentence for the code, or
 * builds one with the number for a code it does not list. Both forms of SysErrorMessage then ask
 * AboutTheFile whether the sentence opens with the placeholder. If it does, WithFile puts a name
 * in its place; if not, the form with a file name sets that name in front, and the other returns
 * the sentence as it is.
 */
#include "platform/cfb/HResult.h"

#include <cstdio>

namespace nv {

namespace {

constexpr char kFile[] = "%1";

// The text of a code; "%1" (always at the start) stands for the file.
std::string Text(HRESULT hr) {
  // A new text may hold the placeholder only at its very start, since nowhere else is it looked
  // for or replaced.
  switch (hr) {
    case S_OK:
      return "The operation completed successfully.";
    case S_FALSE:
      return "Incorrect function.";
    case E_FAIL:
      return "Unspecified error.";
    case E_POINTER:
      return "Invalid pointer.";
    case E_OUTOFMEMORY:
      return "Not enough memory resources are available to complete this operation.";
    case E_INVALIDARG:
      return "The parameter is incorrect.";
    case STG_E_INVALIDFUNCTION:
      return "Unable to perform requested operation.";
    case STG_E_FILENOTFOUND:
      return "%1 could not be found.";
    case STG_E_PATHNOTFOUND:
      return "%1 could not be found: a folder on its path is missing.";
    case STG_E_TOOMANYOPENFILES:
      return "There are insufficient resources to open another file.";
    case STG_E_ACCESSDENIED:
      return "Access Denied.";
    case STG_E_INSUFFICIENTMEMORY:
      return "There is insufficient memory available to complete operation.";
    case STG_E_INVALIDPOINTER:
      return "Invalid pointer error.";
    case STG_E_WRITEFAULT:
      return "A disk error occurred during a write operation.";
    case STG_E_READFAULT:
      return "A disk error occurred during a read operation.";
    case STG_E_SHAREVIOLATION:
      return "A share violation has occurred.";
    case STG_E_LOCKVIOLATION:
      return "A lock violation has occurred.";
    case STG_E_FILEALREADYEXISTS:
      return "%1 already exists.";
    case STG_E_INVALIDPARAMETER:
      return "Invalid parameter error.";
    case STG_E_MEDIUMFULL:
      return "There is insufficient disk space to complete operation.";
    case STG_E_INVALIDHEADER:
      return "%1 is not a compound file.";
    case STG_E_INVALIDNAME:
      return "The name of a storage or stream is not valid.";
    case STG_E_UNKNOWN:
      return "An unexpected error occurred.";
    case STG_E_UNIMPLEMENTEDFUNCTION:
      return "That function is not implemented.";
    case STG_E_INVALIDFLAG:
      return "Invalid flag error.";
    case STG_E_REVERTED:
      return "The object has been invalidated by a subsequent revert operation.";
    case STG_E_OLDFORMAT:
      return "%1 was produced with an older, incompatible version of storage.";
    case STG_E_OLDDLL:
      return "%1 was produced with a newer version of storage.";
    case STG_E_DOCFILECORRUPT:
      return "%1 is damaged: its compound-file structure is corrupt.";
    case NV_E_TRUNCATED:
      return "%1 is damaged: it is cut short, and ends before the data it holds.";
    default:
      break;
  }
  // The longest result has 25 characters and its end mark, so it fits. The cast makes the negative
  // code print as its eight hexadecimal digits.
  char text[64];
  std::snprintf(text, sizeof text, "Unknown error 0x%08X.", static_cast<unsigned>(hr));
  return text;
}

// With 0 as the last position to try, rfind compares the start of the text only and does not
// search the rest.
bool AboutTheFile(const std::string& text) { return text.rfind(kFile, 0) == 0; }

std::string WithFile(const std::string& text, const std::string& file) {
  // sizeof counts the closing zero of the array, so 3 - 1 skips the two characters of the
  // placeholder: "%1 already exists." with "a.nvd" gives "a.nvd already exists."
  return file + text.substr(sizeof kFile - 1);
}

}  // namespace

std::string SysErrorMessage(HRESULT hr) {
  const std::string text = Text(hr);
  return AboutTheFile(text) ? WithFile(text, "The file") : text;
}

std::string SysErrorMessage(HRESULT hr, const std::string& fileName) {
  const std::string text = Text(hr);
  return AboutTheFile(text) ? WithFile(text, fileName) : fileName + ": " + text;
}

}  // namespace nv
