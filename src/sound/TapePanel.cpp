// TapePanel: buttons in one row, as on the console's face.
#include "sound/TapePanel.h"

#include "sound/mdlM_Tape.h"
#include "support/ApiLib.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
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
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(6, 4, 6, 6);
  row->setSpacing(4);
  for (QPushButton* b : {back_, next_, stop_, set_}) row->addWidget(b);

  connect(next_, &QPushButton::clicked, this, [this] { tape_.cmdTapeNext_Click(); });
  connect(back_, &QPushButton::clicked, this, [this] { tape_.cmdTapeBack_Click(); });
  connect(stop_, &QPushButton::clicked, this, [this] { tape_.TapeStop(); });
  connect(set_, &QPushButton::clicked, this, [this] { tape_.TapeAdjust(window()); });
  connect(&tape_, &Tape::frameChanged, this, &TapePanel::sync);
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
}

TapePanel::~TapePanel() { ApiLib::removeWaitPassThrough(this); }

void TapePanel::sync() {
  const Tape::FrameState& f = tape_.Frame();
  // Without a sound device the tape still steps, but nobody hears it: the frame says so.
  setTitle(f.noAudioDevice ? f.caption + QStringLiteral("（音声出力なし）") : f.caption);
  setToolTip(f.noAudioDevice ? QStringLiteral("音声の出力装置がありません。放送もサウンドも聞こえません。")
                             : QString());
  setAccessibleDescription(toolTip());
  setEnabled(f.enabled);
  for (QPushButton* b : {next_, back_, stop_, set_}) b->setEnabled(f.buttonsEnabled);
}
