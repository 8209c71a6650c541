// Files dropped onto views 1 and 2 open as "FileOpen" opens them; every other
// drag is refused.

#include <gtest/gtest.h>

#include <QDropEvent>
#include <QMimeData>
#include <QTest>
#include <QUrl>

#include "tests/ui/UiTestSupport.h"
#include "ui/ScrollBoxEx.h"
#include "ui/StdControls.h"

namespace tkv::ui::testing {
namespace {

class FileDropTest : public FormTest {
 protected:
  QWidget* Viewport(ViewId view) const {
    return std::array{form->ScrollBoxEx1, form->ScrollBoxEx2, form->ScrollBoxEx3}[view - 1]
        ->viewport();
  }

  static std::unique_ptr<QMimeData> Urls(const QList<QUrl>& urls) {
    auto data = std::make_unique<QMimeData>();
    data->setUrls(urls);
    return data;
  }
  static QUrl File(const std::string& path) {
    return QUrl::fromLocalFile(QString::fromStdString(path));
  }

  // Sends drag enter, drag move and drop offering `actions`; true when all
  // three were accepted, each as a copy.
  bool Drop(ViewId view, const QMimeData& data, Qt::DropActions actions = Qt::CopyAction) {
    const QPoint at(30, 30);
    QDragEnterEvent enter(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(Viewport(view), &enter);
    QDragMoveEvent move(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(Viewport(view), &move);
    QDropEvent drop(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(Viewport(view), &drop);
    QCoreApplication::processEvents();
    bool accepted = true;
    const QDropEvent* events[] = {&enter, &move, &drop};
    for (const QDropEvent* event : events) {
      accepted = accepted && event->isAccepted();
      if (event->isAccepted()) {
        EXPECT_EQ(event->dropAction(), Qt::CopyAction);
      }
    }
    return accepted;
  }
};

// One file onto view 1 keeps its header; onto view 2 it does not. Both show
// the image, its statistics and its name, as "FileOpen" does.
TEST_F(FileDropTest, GoodFileOpensInTheView) {
  CountPlane one, two;
  one.Set(3, 4, 7);
  two.Set(600, 400, 2);
  two.Set(1, 1, 5);
  const std::string first = WriteImage("one.tkv", one, 0x11);
  const std::string second = WriteImage("two.tkv", two, 0x22);

  ASSERT_TRUE(Drop(1, *Urls({File(first)})));
  EXPECT_EQ(form->Workspace.Plane1, one);
  EXPECT_EQ(form->Label8->Caption(), QStringLiteral("=1"));
  EXPECT_EQ(form->Label10->Caption(), QStringLiteral("=7"));
  EXPECT_EQ(form->Label19->Caption(), "file1=" + QString::fromStdString(first));
  HeaderBlock header;
  header.fill(0x11);
  EXPECT_EQ(form->Workspace.Header, header);
  EXPECT_EQ(PictureBytes(*form->Image1), Rendered(one, ViewSettings{}));

  // Offered as a move too (Shift in a file manager), it is still a copy: the
  // other program must not remove the file.
  ASSERT_TRUE(Drop(2, *Urls({File(second)}), Qt::CopyAction | Qt::MoveAction));
  EXPECT_EQ(form->Workspace.Plane2, two);
  EXPECT_EQ(form->Label12->Caption(), QStringLiteral("=2"));
  EXPECT_EQ(form->Label14->Caption(), QStringLiteral("=7"));
  EXPECT_EQ(form->Label20->Caption(), "file2=" + QString::fromStdString(second));
  EXPECT_EQ(form->Workspace.Header, header);  // Image 2 keeps no header
  EXPECT_EQ(PictureBytes(*form->Image2), Rendered(two, ViewSettings{}));
  EXPECT_TRUE(dialogs.Messages.empty());
  EXPECT_TRUE(dialogs.Errors.empty());
  EXPECT_TRUE(dialogs.OpenStarts.empty());  // no dialog asked
}

// A file that cannot be read shows the error box and leaves the labels; a
// short one is read as far as it goes and reported once.
TEST_F(FileDropTest, BadFilesAreReportedAsByFileOpen) {
  ASSERT_TRUE(Drop(1, *Urls({File(folder.File("missing.tkv"))})));
  ASSERT_EQ(dialogs.Errors.size(), 1u);
  EXPECT_EQ(form->Label19->Caption(), QStringLiteral("file1="));

  const std::string shortFile = folder.File("short.tkv");
  tkv::testing::WriteBytes(shortFile, std::vector<std::uint8_t>(256 + 2 * 640 + 4, 0));
  ASSERT_TRUE(Drop(2, *Urls({File(shortFile)})));
  ASSERT_EQ(dialogs.Messages.size(), 1u);
  EXPECT_EQ(dialogs.Messages[0], QStringLiteral("読込み途中で、EOFを検出しました。(y=2 x=3)"));
  EXPECT_EQ(form->Label20->Caption(), "file2=" + QString::fromStdString(shortFile));
  EXPECT_EQ(dialogs.Errors.size(), 1u);
}

// Several files, a folder, something not a local file, no file at all, a
// drag that can only move its file, or any drop on view 3: refused at once
// (forbidden cursor), nothing opened.
TEST_F(FileDropTest, OtherDragsAreRefused) {
  const std::string a = WriteImage("a.tkv", CountPlane{}), b = WriteImage("b.tkv", CountPlane{});
  auto text = std::make_unique<QMimeData>();
  text->setText(QString::fromStdString(a));
  struct Case {
    const char* what;
    ViewId view;
    std::unique_ptr<QMimeData> data;
    Qt::DropActions actions = Qt::CopyAction;
  };
  Case cases[] = {
      {"two files", 1, Urls({File(a), File(b)})},
      {"a folder", 2, Urls({QUrl::fromLocalFile(QString::fromStdString(folder.Path().string()))})},
      {"a web address", 1, Urls({QUrl(QStringLiteral("https://example.org/a.tkv"))})},
      {"no address", 2, Urls({})},
      {"plain text", 1, std::move(text)},
      {"view 3", 3, Urls({File(a)})},
      {"a move only", 1, Urls({File(a)}), Qt::MoveAction},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(Drop(c.view, *c.data, c.actions)) << c.what;
  }
  EXPECT_FALSE(Viewport(3)->acceptDrops());
  EXPECT_EQ(form->Label19->Caption(), QStringLiteral("file1="));
  EXPECT_EQ(form->Label20->Caption(), QStringLiteral("file2="));
  EXPECT_TRUE(dialogs.Messages.empty());
  EXPECT_TRUE(dialogs.Errors.empty());
}

}  // namespace
}  // namespace tkv::ui::testing
