/*
 * Opens a document with page checking on, prints the problems that the open recorded and ends with
 * one verdict line. The file is sound when the problem list is empty and the status is Loaded, and
 * the exit status follows the same test. The problems go to io.out because here they are the
 * result asked for.
 */
#include "tools/nvd/Check.h"

#include <cstdint>
#include <filesystem>

#include "tools/nvd/NvdText.h"

namespace nv::nvd {

namespace {

void PrintProblemLines(TNvdIo& io, const std::vector<TDocProblem>& problems) {
  for (const TDocProblem& p : problems) {
    io.out << (p.where.empty() ? std::string("file") : OneLine(p.where)) << ": " << Flatten(p.text)
           << '\n';
  }
}

std::string Counts(const TOpenedDocument& doc) {
  const int projects = doc.tree.Count();
  const int items = ItemCount(doc.tree);
  return ", " + std::to_string(projects) + (projects == 1 ? " project, " : " projects, ") +
         std::to_string(items) + (items == 1 ? " item, " : " items, ") +
         std::to_string(doc.checkedPageBytes) + " page bytes";
}

}  // namespace

int CheckDocument(const std::string& path, const TPassPhraseOptions& passPhrase, TNvdIo& io) {
  TOpenedDocument doc;
  TOpenOptions options;
  options.passPhrase = passPhrase;
  options.checkPages = true;  // every page is checked, and let go
  if (!IsDocumentPath(path, io)) return kExitFailed;
  const int status = OpenDocument(path, options, io, doc);
  // A failed open whose outcome is NotLoaded goes on, so that its problems are still listed below.
  if (status != kExitOk && doc.outcome.status != TOpenStatus::NotLoaded) return status;

  PrintProblemLines(io, doc.problems);
  if (doc.outcome.status == TOpenStatus::Loaded &&
      doc.outcome.summary == TOpenOutcome::TSummaryRead::Missing) {
    io.out << "note: no summary information; the program writes it at the next save\n";
  }
  if (doc.problems.empty() && doc.outcome.status == TOpenStatus::Loaded) {
    io.out << OneLine(path) << ": sound" << Counts(doc) << '\n';
    return kExitOk;
  }
  // A document that is not Loaded may bring an empty list; it still counts as 1 problem.
  const size_t count = std::max<size_t>(doc.problems.size(), 1);
  io.out << OneLine(path) << ": damaged, " << count << (count == 1 ? " problem" : " problems")
         << '\n';
  return kExitFailed;
}

}  // namespace nv::nvd
