#include "Toolkit.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace tkv::ui {

QString TitleFromProgramFile(const QString& path) {
  QString name = QFileInfo(path).fileName();
  const qsizetype dot = name.indexOf(u'.');
  if (dot >= 0) name.truncate(dot);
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
  if (!message.isEmpty() && message.back() > u'.') return message + u'.';
  return message;
}

QFont FormFont() {
  static const QString family = QStringLiteral("ＭＳ Ｐゴシック");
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
