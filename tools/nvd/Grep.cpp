/*
 * Searches a document and prints the caption path and the text of each matching line. Grep opens
 * the file, resolves the optional subtree and runs the search with a TGrepPrinter as its sink; the
 * printer remembers the last line it printed to drop further hits on it. The exit status comes
 * from what the printer saw, unless the document was read in part.
 */
#include "tools/nvd/Grep.h"

#include "platform/text/AnsiText.h"
#include "search/TDocumentSearch.h"
#include "tools/nvd/NodePath.h"
#include "tools/nvd/NvdText.h"

namespace nv::nvd {

namespace {

// Prints each line with a match once, however many matches it holds.
class TGrepPrinter final : public search::TSearchSink {
 public:
  explicit TGrepPrinter(std::ostream& out) : fOut(out) {}
  bool Found(const search::TSearchHit& hit) override {
    // The line is a view into the text, so the distance between the two pointers identifies it
    // even where two lines read the same.
    const size_t lineStart = static_cast<size_t>(hit.line.data() - hit.text.data());
    // Only the previous hit is compared, so the hits of one line must arrive one after another.
    if (hit.node == fNode && hit.place == fPlace && lineStart == fLineStart) return true;
    fNode = hit.node;
    fPlace = hit.place;
    fLineStart = lineStart;
    if (hit.node != fPathNode) {
      fPath = CaptionPath(*hit.node);
      fPathNode = hit.node;
    }
    fOut << fPath << ": " << ForTerminal(hit.line) << '\n';
    // False once the output stream has failed.
    return static_cast<bool>(fOut);
  }
  bool Printed() const { return fNode != nullptr; }

 private:
  std::ostream& fOut;
  const TDocNode* fNode = nullptr;
  search::TMatchPlace fPlace = search::TMatchPlace::Caption;
  size_t fLineStart = 0;
  const TDocNode* fPathNode = nullptr;
  std::string fPath;
};

}  // namespace

int Grep(const TGrepRequest& request, TNvdIo& io) {
  if (request.pattern.empty()) {
    PrintError(io, "grep: PATTERN must not be empty (see nvd grep --help)");
    return kExitUsage;
  }
  TOpenedDocument doc;
  TOpenOptions options;
  options.passPhrase = request.passPhrase;
  // The pages stay in the file until the search reads them, on its threads: only those under
  // --under are read, and an encrypted document is deciphered side by side.
  if (OpenDocument(request.file, options, io, doc) != kExitOk) return kGrepError;

  search::TSearchQuery query;
  query.pattern = text::AnsiToUtf8(request.pattern);
  query.match.matchCase = !request.ignoreCase;
  if (request.under) {
    std::string error;
    query.under = FindNode(doc.tree, *request.under, error);
    if (!query.under) {
      PrintError(io, OneLine(request.file) + ": " + error);
      return kGrepError;
    }
  }
  TGrepPrinter printer(io.out);
  search::TDocumentSearch(doc.tree, query).Run(printer);
  // Damage outweighs matches: lines may have been printed, yet the status is kGrepError.
  if (doc.Incomplete()) {
    PrintProblems(io, request.file, doc.problems);
    PrintError(io, OneLine(request.file) +
                       ": the file is damaged; what could be read was searched (nvd check "
                       "lists the problems)");
    return kGrepError;
  }
  return printer.Printed() ? kGrepMatched : kGrepNothing;
}

}  // namespace nv::nvd
