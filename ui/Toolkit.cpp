/*
 * Gives the windows their shared helpers: title and error texts, event processing, Qt's
 * translations, the common font and outer sizing. Most stand alone and finish at once. Outer
 * sizing does not: SetOuterSize applies a first size and leaves a filter object on the window,
 * which corrects that size once the frame's margins are known.
 */
#include "ui/Toolkit.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QWidget>
#include <QWindow>

namespace tkv::ui {

namespace {

// Watches a window until the window manager has framed it, then resizes it so
// that the frame has the wanted size, and goes away.
class OuterSizeKeeper : public QObject {
 public:
  // A child of the window, so it goes with the window if no frame ever appears.
  OuterSizeKeeper(QWidget& window, QSize outer) : QObject(&window), window_(window), outer_(outer) {
    window.installEventFilter(this);
  }

  bool eventFilter(QObject*, QEvent* event) override {
    // The frame becomes known with the window manager's first move or resize
    // of the framed window.
    if (event->type() == QEvent::Move || event->type() == QEvent::Resize) Fit();
    return false;
  }

 private:
  void Fit() {
    const QWindow* handle = window_.windowHandle();
    // A maximized, minimized or full-screen window keeps its size; the filter stays and tries
    // again at a later move or resize.
    if (!handle || window_.windowState() != Qt::WindowNoState) return;
    const QMargins frame = handle->frameMargins();
    if (frame.isNull()) return;
    // With 800 x 600 wanted and margins of 4 at the sides and bottom and 24 on top, the window
    // becomes 792 x 572.
    window_.resize(outer_.shrunkBy(frame));
    window_.removeEventFilter(this);
    // Not deleted directly, because this runs inside the object's own eventFilter.
    deleteLater();
  }

  QWidget& window_;
  QSize outer_;
};

}  // namespace

QString TitleFromProgramFile(const QString& path) {
  QString name = QFileInfo(path).fileName();
  const qsizetype dot = name.indexOf(u'.');
  if (dot >= 0) name.truncate(dot);
  // A name that begins with a dot has been cut to nothing.
  if (name.isEmpty()) return name;
  return name.left(1) + name.mid(1).toLower();
}

QString ApplicationTitle() {
  return TitleFromProgramFile(QCoreApplication::applicationFilePath());
}

void ProcessMessages() {
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

QString UnhandledErrorText(const QString& message) {
  // Compared by character code: "Failed" gains a full stop, "Failed." and "(failed)" do not.
  if (!message.isEmpty() && message.back() > u'.') return message + u'.';
  return message;
}

QTranslator* InstallQtTranslations(const QLocale& locale) {
  auto* translator = new QTranslator(QCoreApplication::instance());
  if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
      !QCoreApplication::installTranslator(translator)) {
    delete translator;
    return nullptr;
  }
  return translator;
}

void SetOuterSize(QWidget& window, QSize outer) {
  window.resize(outer);
  new OuterSizeKeeper(window, outer);
}

QFont FormFont() {
  static const QString family = QStringLiteral("ＭＳ Ｐゴシック");
  // The static's initializer runs once, so repeated calls do not register the substitution again.
  static const bool substituted = [] {
    QFont::insertSubstitution(family, QStringLiteral("IPAPGothic"));
    return true;
  }();
  (void)substituted;
  QFont font(family);
  font.setPixelSize(12);
  font.setStyleHint(QFont::SansSerif);
  return font;
}

}  // namespace tkv::ui
