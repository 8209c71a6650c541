// Qt's own texts (standard buttons, file dialogs, the replace question) come
// in the language of the locale; the program's own texts stay as they are.

#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QLocale>
#include <QPushButton>
#include <QTranslator>
#include <memory>

#include "ui/Toolkit.h"

namespace tkv::ui::testing {
namespace {

QString ButtonText(QDialogButtonBox::StandardButton which) {
  QDialogButtonBox box(which);
  return box.button(which)->text();
}

TEST(QtTranslations, StandardButtonsSpeakTheLanguageOfTheLocale) {
  const struct {
    QDialogButtonBox::StandardButton button;
    const char* japanese;
  } rows[] = {
      {QDialogButtonBox::Cancel, "キャンセル"},
      {QDialogButtonBox::Yes, "はい(&Y)"},
      {QDialogButtonBox::No, "いいえ(&N)"},
  };
  for (const auto& row : rows) ASSERT_NE(ButtonText(row.button), QString::fromUtf8(row.japanese));

  const std::unique_ptr<QTranslator> japanese(
      InstallQtTranslations(QLocale(QLocale::Japanese, QLocale::Japan)));
  ASSERT_NE(japanese, nullptr);
  for (const auto& row : rows) EXPECT_EQ(ButtonText(row.button).toStdString(), row.japanese);
}

// A language Qt has no texts for installs nothing; the texts stay English.
TEST(QtTranslations, AnUntranslatedLanguageKeepsQtsTexts) {
  const QString before = ButtonText(QDialogButtonBox::Cancel);
  const std::unique_ptr<QTranslator> none(
      InstallQtTranslations(QLocale(QLocale::Swahili, QLocale::Kenya)));
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(ButtonText(QDialogButtonBox::Cancel), before);
  EXPECT_EQ(before, QStringLiteral("Cancel"));
}

}  // namespace
}  // namespace tkv::ui::testing
