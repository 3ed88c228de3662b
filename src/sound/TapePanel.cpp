// TapePanel: buttons in one row, as on the console's face.
#include "sound/TapePanel.h"

#include "sound/mdlM_Tape.h"
#include "support/ApiLib.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <QWindow>
#include <QPushButton>

namespace {
QPushButton* makeButton(QWidget* parent, const char* name, const QString& caption,
                        const QString& accessible) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setAccessibleName(accessible);
  b->setEnabled(false);  // until a route's announcements are loaded with a voice
  return b;
}
}  // namespace

TapePanel::TapePanel(Tape& tape, QWidget* parent) : QGroupBox(parent), tape_(tape) {
  setObjectName(QStringLiteral("grpM_Tape"));
  setTitle(QStringLiteral("音合使用不可"));
  setAccessibleName(QStringLiteral("放送テープ"));
  next_ = makeButton(this, "cmdTapeNext", QStringLiteral("送り"), QStringLiteral("放送送り"));
  back_ = makeButton(this, "cmdTapeBack", QStringLiteral("戻し"), QStringLiteral("放送戻し"));
  stop_ = makeButton(this, "cmdTapeStop", QStringLiteral("■"), QStringLiteral("放送停止"));
  set_ = makeButton(this, "cmdTapeSet", QStringLiteral("調整"), QStringLiteral("音声の調整"));
  // Tab walks the buttons in the order they stand, 戻し first.
  QWidget::setTabOrder(back_, next_);
  QWidget::setTabOrder(next_, stop_);
  QWidget::setTabOrder(stop_, set_);
  position_ = new QLabel(this);
  position_->setObjectName(QStringLiteral("lblTapePosition"));
  QFont small = position_->font();
  small.setPixelSize(11);
  position_->setFont(small);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(6, 0, 6, 2);
  column->setSpacing(1);
  auto* row = new QHBoxLayout;
  row->setSpacing(4);
  for (QPushButton* b : {back_, next_, stop_, set_}) row->addWidget(b);
  column->addLayout(row);
  column->addWidget(position_);

  connect(next_, &QPushButton::clicked, this, [this] { tape_.cmdTapeNext_Click(); });
  connect(back_, &QPushButton::clicked, this, [this] { tape_.cmdTapeBack_Click(); });
  connect(stop_, &QPushButton::clicked, this, [this] { tape_.TapeStop(); });
  connect(set_, &QPushButton::clicked, this, [this] { tape_.TapeAdjust(window()); });
  connect(&tape_, &Tape::frameChanged, this, &TapePanel::sync);
  connect(&tape_, &Tape::positionChanged, this, &TapePanel::showPosition);
  connect(&tape_, &Tape::dataChanged, this, &TapePanel::showPosition);
  sync();
  // "■" can be clicked while the board waits for a synchronous chime: it ends the wait.
  ApiLib::addWaitPassThrough(this, [this](QObject* receiver, QEvent* event) {
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick: {
        if (!stop_->isEnabled()) return false;
        if (receiver == stop_) return true;
        // A click from the window system reaches the window object first, at a place in it.
        auto* w = qobject_cast<QWindow*>(receiver);
        if (!w || w != window()->windowHandle()) return false;
        const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
        return stop_->rect().contains(stop_->mapFrom(window(), at));
      }
      default:
        return false;
    }
  });
  showPosition();
}

void TapePanel::showPosition() {
  const int count = tape_.TapeCount();
  const int next = tape_.TapePos() + 1;
  QString text;
  if (count == 0 && tape_.loadProblems().hasError())
    text = QStringLiteral("放送データを読めません　") + tape_.loadProblems().text(1);
  else if (count == 0) text = QStringLiteral("放送データなし");
  else if (next > count) text = QStringLiteral("次の放送：なし（%1 件すべて済み）").arg(count);
  else
    text = QStringLiteral("次の放送：%1/%2「%3」").arg(next).arg(count).arg(tape_.TapeData()[next - 1].Text);
  position_->setAccessibleName(text);
  position_->setToolTip(text);
  position_->setText(QFontMetrics(position_->font()).elidedText(text, Qt::ElideRight, 330));
}

TapePanel::~TapePanel() { ApiLib::removeWaitPassThrough(this); }

void TapePanel::sync() {
  const Tape::FrameState& f = tape_.Frame();
  // Without a sound device the tape still steps, but nobody hears it: the frame says so.
  const QString caption =
      f.noAudioDevice ? f.caption + QStringLiteral("（音声出力なし）") : f.caption;
  setTitle(caption);
  // A frame's title is not read out on its own: the name says whether the voice can be used.
  setAccessibleName(QStringLiteral("放送テープ（%1）").arg(caption));
  setToolTip(f.noAudioDevice ? QStringLiteral("音声の出力装置がありません。放送もサウンドも聞こえません。")
                             : QString());
  setAccessibleDescription(f.noAudioDevice ? toolTip() : f.caption);
  setEnabled(f.enabled);
  for (QPushButton* b : {next_, back_, stop_, set_}) b->setEnabled(f.buttonsEnabled);
}
