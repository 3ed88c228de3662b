// ServerPage: the options dialog's page for the board in a browser: the server on or off, this
// machine only or the network (a choice of its own), the port, a public view, and "renew the
// pairing code". Its controls write the side settings (server.ini) the moment they change; the
// owner follows them and tells the page what the server is doing and which addresses to open,
// the pairing one also as a QR code for a phone's camera.
#pragma once

#include <QWidget>

class OptionsStore;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

class ServerPage : public QWidget {
  Q_OBJECT
public:
  explicit ServerPage(OptionsStore& store, QWidget* parent = nullptr);

  // The controls take what the store holds (without writing it back).
  void refresh();
  // What the server is doing, in words, and the addresses a browser opens (empty while it
  // does not listen).
  void showStatus(const QString& status, const QString& viewUrl, const QString& pairingUrl);

  // The QR code shown for the pairing address (null when there is none or it cannot be drawn).
  QImage qrImage() const;
  static constexpr int kQrSide = 150;  // pixels: the code at the largest whole scale that fits

signals:
  // "ペアリングコードを更新": every paired device loses control.
  void renewRequested();

private:
  void write();
  void enableByState();

  OptionsStore& store_;
  bool loading_ = false;
  QCheckBox* on_ = nullptr;
  QRadioButton* local_ = nullptr;
  QRadioButton* network_ = nullptr;
  QSpinBox* port_ = nullptr;
  QCheckBox* publicView_ = nullptr;
  QLabel* status_ = nullptr;
  QLineEdit* viewUrl_ = nullptr;
  QLineEdit* pairingUrl_ = nullptr;
  QLabel* qr_ = nullptr;
  QPushButton* renew_ = nullptr;
};
