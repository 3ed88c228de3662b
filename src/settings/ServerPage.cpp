// ServerPage: the controls, their names, and the store behind them.
#include "settings/ServerPage.h"

#include "settings/OptionsStore.h"
#include "settings/SideOptions.h"
#include "support/QrCode.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

namespace {

template <class W>
W* named(W* widget, const char* objectName, const QString& accessibleName) {
  widget->setObjectName(QLatin1String(objectName));
  widget->setAccessibleName(accessibleName);
  return widget;
}

QLineEdit* urlBox(QWidget* parent, const char* objectName, const QString& purpose) {
  auto* box = named(new QLineEdit(parent), objectName, purpose);
  box->setReadOnly(true);
  return box;
}

}  // namespace

ServerPage::ServerPage(OptionsStore& store, QWidget* parent) : QWidget(parent), store_(store) {
  setObjectName(QStringLiteral("ServerPage"));
  auto* layout = new QGridLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setVerticalSpacing(3);

  on_ = named(new QCheckBox(QStringLiteral("ブラウザーから表示・操作できるようにする"), this), "chkServe",
              QStringLiteral("ブラウザーから表示・操作できるようにする"));
  local_ = named(new QRadioButton(QStringLiteral("この機械からだけ (127.0.0.1)"), this), "optServeLocal",
                 QStringLiteral("この機械からだけ"));
  network_ = named(new QRadioButton(QStringLiteral("ネットワーク上の機器から"), this), "optServeNetwork",
                   QStringLiteral("ネットワーク上の機器から"));
  auto* group = new QButtonGroup(this);
  group->addButton(local_);
  group->addButton(network_);
  port_ = named(new QSpinBox(this), "spnServePort", QStringLiteral("ポート番号"));
  port_->setRange(SideOptions::ServerPort.min, SideOptions::ServerPort.max);
  publicView_ = named(new QCheckBox(QStringLiteral("表示は鍵なしで誰でも見られる"), this), "chkPublicView",
                      QStringLiteral("表示は鍵なしで誰でも見られる"));
  status_ = named(new QLabel(this), "lblServeStatus", QStringLiteral("状態"));
  status_->setWordWrap(true);
  viewUrl_ = urlBox(this, "txtViewUrl", QStringLiteral("表示のアドレス"));
  pairingUrl_ = urlBox(this, "txtPairingUrl", QStringLiteral("操作のアドレス"));
  qr_ = named(new QLabel(this), "imgPairingQr", QStringLiteral("操作のアドレスの QR コード"));
  qr_->setAlignment(Qt::AlignCenter);
  qr_->setFixedSize(kQrSide, kQrSide);
  qr_->setWordWrap(true);
  renew_ = named(new QPushButton(QStringLiteral("ペアリングコードを更新"), this), "cmdRenewPair",
                 QStringLiteral("ペアリングコードを更新"));
  renew_->setAutoDefault(false);
  renew_->setToolTip(QStringLiteral("いまペアリングしている機器はすべて操作できなくなります"));

  auto* portRow = new QHBoxLayout;
  portRow->addWidget(new QLabel(QStringLiteral("ポート番号："), this));
  portRow->addWidget(port_);
  portRow->addStretch();
  layout->addWidget(on_, 0, 0, 1, 2);
  layout->addWidget(local_, 1, 0, 1, 2);
  layout->addWidget(network_, 2, 0, 1, 2);
  layout->addWidget(publicView_, 3, 0, 1, 2);
  layout->addLayout(portRow, 4, 0, 1, 2);
  layout->addWidget(status_, 5, 0, 1, 2);
  auto* urls = new QFormLayout;
  urls->addRow(QStringLiteral("表示："), viewUrl_);
  urls->addRow(QStringLiteral("操作（電話で一度開く）："), pairingUrl_);
  layout->addLayout(urls, 6, 0);
  auto* right = new QVBoxLayout;
  right->addWidget(qr_);
  right->addWidget(renew_);
  layout->addLayout(right, 6, 1, Qt::AlignTop);
  layout->setRowStretch(7, 1);

  for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{on_, local_, network_, publicView_})
    connect(b, &QAbstractButton::toggled, this, [this] {
      if (!loading_) write();
    });
  connect(port_, &QSpinBox::editingFinished, this, [this] {
    if (!loading_) write();
  });
  connect(renew_, &QPushButton::clicked, this, &ServerPage::renewRequested);
  refresh();
  showStatus(QString(), QString(), QString());
}

void ServerPage::refresh() {
  loading_ = true;
  on_->setChecked(store_.value(SideOptions::ServerOn));
  (store_.value(SideOptions::ServerNetwork) ? network_ : local_)->setChecked(true);
  port_->setValue(store_.value(SideOptions::ServerPort));
  publicView_->setChecked(store_.value(SideOptions::ServerPublicView));
  loading_ = false;
  enableByState();
}

void ServerPage::write() {
  // Unchanged values are not set again: each set is announced, and the owner restarts the
  // server on what it hears.
  if (store_.value(SideOptions::ServerNetwork) != network_->isChecked())
    store_.set(SideOptions::ServerNetwork, network_->isChecked());
  if (store_.value(SideOptions::ServerPort) != port_->value()) store_.set(SideOptions::ServerPort, port_->value());
  if (store_.value(SideOptions::ServerPublicView) != publicView_->isChecked())
    store_.set(SideOptions::ServerPublicView, publicView_->isChecked());
  if (store_.value(SideOptions::ServerOn) != on_->isChecked()) store_.set(SideOptions::ServerOn, on_->isChecked());
  enableByState();
}

void ServerPage::enableByState() {
  // The view token matters only on the network.
  publicView_->setEnabled(network_->isChecked());
}

void ServerPage::showStatus(const QString& status, const QString& viewUrl, const QString& pairingUrl) {
  status_->setText(status);
  viewUrl_->setText(viewUrl);
  pairingUrl_->setText(pairingUrl);
  renew_->setEnabled(!pairingUrl.isEmpty());
  QString why;
  QImage image = pairingUrl.isEmpty() ? QImage() : QrCode::Draw(pairingUrl, 1, &why);
  // Whole pixels a module, as large as the place holds: a camera reads sharp squares best.
  if (!image.isNull()) {
    const int scale = std::max(1, kQrSide / image.width());
    image = image.scaled(image.size() * scale, Qt::IgnoreAspectRatio, Qt::FastTransformation);
  }
  if (image.isNull()) {
    qr_->setPixmap(QPixmap());
    qr_->setText(why);
  } else {
    qr_->setText(QString());
    qr_->setPixmap(QPixmap::fromImage(image));
  }
}

QImage ServerPage::qrImage() const {
  return qr_->pixmap().isNull() ? QImage() : qr_->pixmap().toImage();
}
