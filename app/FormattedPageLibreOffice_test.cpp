// A page formatted through the pane's tool bars and the Font dialog, saved in a document, opens
// in LibreOffice, the reference reader of RTF, with the same text and formatting: its RTF is
// taken from the saved file by nvd, as a user would. Skipped where soffice is not installed.
#include <gtest/gtest.h>

#include <QApplication>
#include <QProcess>

#include "app/testing/FormattedPage.h"
#include "platform/testing/TTempFolder.h"
#include "tests/libreoffice/LibreOfficeView.h"

namespace nv {
namespace {

TEST(FormattedPageInLibreOffice, ShowsWhatTheToolBarsGave) {
  testing::TTempFolder dir("nv-formatted");
  const QString path = QString::fromStdString(dir.File("formatted.nvd"));
  const QString face = testing::FaceForFormatting();
  {
    testing::TMainWindowHarness h;
    TDocTree& tree = h.Window().Tree();
    tree.Select(tree.AddItemNode("Page", tree.AddProjectNode("Notes"), std::make_unique<TPage>()));
    ASSERT_EQ(testing::FormatEveryAttribute(h, face).toStdString(), "");
    h.Runner().Then(testing::ChooseFile(path));
    ASSERT_TRUE(h.Trigger("mnuSave"));
    ASSERT_TRUE(h.Runner().Done());
  }

  QProcess nvd;
  nvd.start(QStringLiteral(NV_NVD), {"show", "--rtf", path, "Notes/Page"});
  ASSERT_TRUE(nvd.waitForFinished(60000));
  ASSERT_EQ(nvd.exitCode(), 0) << nvd.readAllStandardError().toStdString();
  const std::string rtf = nvd.readAllStandardOutput().toStdString();

  const testing::TLibreOfficeViews views = testing::ViewInLibreOffice({{"page", rtf}});
  ASSERT_EQ(views.error, "");
  EXPECT_EQ(testing::MissingFormatting(views.pages.at("page").page, face).toStdString(), "");
}

}  // namespace
}  // namespace nv

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  return nv::testing::RunLibreOfficeTests(argc, argv);
}
