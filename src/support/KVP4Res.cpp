// KVP4Res: the library's dialogs over Qt (the user-interface library). The text helpers are in
// KVP4ResText.cpp, in the core library.
#include "support/KVP4Res.h"

#include "support/ApiLib.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace KVP4Res {

namespace {

DigitPreview& digitPreview() {
  static DigitPreview preview;
  return preview;
}

// The digit settings dialog: one cell's zero handling, shift and fill, with a live preview of
// a sample fare so the user sees what the cell will show.
class DigitSettingsDialog : public QDialog {
public:
  DigitSettingsDialog(QWidget* owner, int16_t keta, int16_t zero, int16_t shift, int16_t fill)
      : QDialog(owner), keta_(keta) {
    setWindowTitle(QStringLiteral("デジタル部品の設定"));
    auto* form = new QFormLayout;
    zero_ = new QComboBox;
    zero_->addItems({QStringLiteral("0は表示しない"), QStringLiteral("0を表示する"),
                     QStringLiteral("-1を0と表示、0は表示しない"),
                     QStringLiteral("-1と0を0と表示する")});
    zero_->setCurrentIndex(zero >= 0 && zero <= 3 ? zero : 0);
    zero_->setAccessibleName(QStringLiteral("ゼロの扱い"));
    shift_ = new QSpinBox;
    shift_->setRange(0, std::max(0, keta - 1));
    shift_->setValue(std::clamp<int>(shift, 0, std::max(0, keta - 1)));
    shift_->setAccessibleName(QStringLiteral("桁ずらし"));
    fill_ = new QSpinBox;
    fill_->setRange(0, std::max<int>(0, keta));
    fill_->setValue(std::clamp<int>(fill, 0, std::max<int>(0, keta)));
    fill_->setAccessibleName(QStringLiteral("ゼロ埋め"));
    sample_ = new QSpinBox;
    sample_->setRange(-1, 99999);
    sample_->setValue(5);
    sample_->setAccessibleName(QStringLiteral("試しの値"));
    form->addRow(QStringLiteral("ゼロの扱い："), zero_);
    form->addRow(QStringLiteral("桁ずらし："), shift_);
    form->addRow(QStringLiteral("ゼロ埋め（桁数）："), fill_);
    form->addRow(QStringLiteral("試しの値："), sample_);
    preview_ = new QLabel;
    preview_->setAccessibleName(QStringLiteral("プレビュー"));
    form->addRow(QStringLiteral("プレビュー："), preview_);
    applyAll_ = new QCheckBox(QStringLiteral("すべてのデジタル部品に適用する"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(applyAll_);
    layout->addWidget(buttons);
    for (QSpinBox* s : {shift_, fill_, sample_})
      connect(s, &QSpinBox::valueChanged, this, [this] { refresh(); });
    connect(zero_, &QComboBox::currentIndexChanged, this, [this] { refresh(); });
    refresh();
  }
  int16_t zero() const { return int16_t(zero_->currentIndex()); }
  int16_t shift() const { return int16_t(shift_->value()); }
  int16_t fill() const { return int16_t(fill_->value()); }
  bool applyAll() const { return applyAll_->isChecked(); }

private:
  void refresh() {
    if (!digitPreview()) return;
    const QImage face = digitPreview()(keta_, sample_->value(), zero(), fill(), shift());
    preview_->setPixmap(QPixmap::fromImage(face.scaled(face.size() * 3)));
  }
  int16_t keta_;
  QComboBox* zero_;
  QSpinBox *shift_, *fill_, *sample_;
  QLabel* preview_;
  QCheckBox* applyAll_;
};

Dialogs& realDialogs() {
  static Dialogs d;
  return d;
}
Dialogs* currentDialogs = nullptr;

}  // namespace

int32_t Dialogs::digitSettings(QWidget* owner, int16_t keta, int16_t& zeroMode, int16_t& shift,
                               int16_t& fillZero) {
  DigitSettingsDialog dlg(owner ? owner->window() : nullptr, keta, zeroMode, shift, fillZero);
  if (dlg.exec() != QDialog::Accepted) return -1;
  zeroMode = dlg.zero();
  shift = dlg.shift();
  fillZero = dlg.fill();
  return dlg.applyAll() ? 1 : 0;
}

int32_t Dialogs::about(QWidget* owner, int32_t, const QString& text) {
  QDialog dlg(owner);
  dlg.setWindowTitle(QStringLiteral("バージョン情報"));
  auto* layout = new QVBoxLayout(&dlg);
  auto* label = new QLabel(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(label);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
  layout->addWidget(buttons);
  return dlg.exec();
}

int32_t Dialogs::pickDate(QWidget* owner, DateRecord& date) {
  QDialog dlg(owner);
  dlg.setWindowTitle(QStringLiteral("日付の選択"));
  auto* layout = new QVBoxLayout(&dlg);
  auto* cal = new QCalendarWidget;
  cal->setObjectName(QStringLiteral("calendar"));
  // The board is Japanese whatever the machine's locale: day and month names, and the week
  // starting on Sunday, as a Japanese calendar prints it.
  cal->setLocale(QLocale(QLocale::Japanese, QLocale::Japan));
  cal->setFirstDayOfWeek(Qt::Sunday);
  QDate start(date.wYear, date.wMonth, date.wDay);
  cal->setSelectedDate(start.isValid() ? start : ApiLib::Now().date());
  layout->addWidget(cal);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
  // The calendar keeps Enter for itself (it reports it as activated): take it as OK, as a
  // double click on a day is.
  QObject::connect(cal, &QCalendarWidget::activated, &dlg, &QDialog::accept);
  layout->addWidget(buttons);
  if (dlg.exec() != QDialog::Accepted) return 0;
  const QDate d = cal->selectedDate();
  date = DateRecord{};
  date.wYear = int16_t(d.year());
  date.wMonth = int16_t(d.month());
  date.wDayOfWeek = int16_t(d.dayOfWeek() % 7);  // Sunday is 0
  date.wDay = int16_t(d.day());
  return 1;
}

QString Dialogs::openFile(QWidget* owner, const QString& filter, const QString& initial,
                          const QString& title) {
  return QFileDialog::getOpenFileName(owner, title, initial,
                                      NameFilters(filter).join(QStringLiteral(";;")));
}

QString Dialogs::pickFolder(QWidget* owner, const QString& prompt) {
  return QFileDialog::getExistingDirectory(owner, prompt);
}

int32_t Dialogs::chooseColor(QWidget* owner, uint32_t& color, CustomColors& custom) {
  for (int i = 0; i < QColorDialog::customCount() && i < int(custom.size()); ++i)
    QColorDialog::setCustomColor(i, ApiLib::ColorFromBgr(custom[size_t(i)]));
  const QColor chosen = QColorDialog::getColor(ApiLib::ColorFromBgr(color), owner);
  for (int i = 0; i < QColorDialog::customCount() && i < int(custom.size()); ++i)
    custom[size_t(i)] = ApiLib::BgrFromColor(QColorDialog::customColor(i));
  if (!chosen.isValid()) return 0;
  color = ApiLib::BgrFromColor(chosen);
  return 1;
}

Dialogs& dialogs() { return currentDialogs ? *currentDialogs : realDialogs(); }
void setDialogs(Dialogs* d) { currentDialogs = d; }

int32_t Call_dlg100(QWidget* owner, int16_t keta, int16_t& zeroMode, int16_t& shift,
                    int16_t& fillZero) {
  return dialogs().digitSettings(owner, keta, zeroMode, shift, fillZero);
}

int32_t Call_dlg110(QWidget* owner, int32_t kind, const QByteArray& sjisText) {
  return dialogs().about(owner, kind, ApiLib::FromSjis(sjisText));
}

int32_t Call_dlg111(QWidget* owner, DateRecord& date) { return dialogs().pickDate(owner, date); }

QString Kv3FileDlg(QWidget* owner, int32_t, const QString& filter, const QString& initial,
                   const QString& title) {
  return dialogs().openFile(owner, filter, initial, title);
}

QString Kv3FolderDlg(QWidget* owner, const QString& prompt) {
  return dialogs().pickFolder(owner, prompt);
}

int32_t Kv3ChooseColor(QWidget* owner, uint32_t& color, CustomColors& custom) {
  return dialogs().chooseColor(owner, color, custom);
}

void SetDigitPreview(DigitPreview preview) { digitPreview() = std::move(preview); }

}  // namespace KVP4Res
