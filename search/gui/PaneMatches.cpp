#include "search/gui/PaneMatches.h"

#include <QTextDocument>

namespace nv::search {

std::vector<TPaneMatch> FindInPane(const QTextDocument& document, const TTextMatcher& matcher) {
  // The plain text has one character for each position of the document.
  const QByteArray utf8 = document.toPlainText().toUtf8();
  const std::string_view text(utf8.constData(), static_cast<size_t>(utf8.size()));
  std::vector<TPaneMatch> out;
  size_t counted = 0;
  size_t units = 0;
  for (const TTextMatch& m : matcher.FindAll(text)) {
    units += Utf16Length(text.substr(counted, m.start - counted));
    counted = m.start;
    out.push_back(
        {static_cast<int>(units), static_cast<int>(Utf16Length(text.substr(m.start, m.length)))});
  }
  return out;
}

}  // namespace nv::search
