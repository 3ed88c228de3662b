// MessageBoxes: the board's message boxes as real windows (QMessageBox). The user-interface
// library installs them at start; without them a message goes to the error stream.
#pragma once

#include "support/ApiLib.h"

namespace ApiLib {

class WidgetMessageBoxes : public MessageBoxService {
public:
  MsgResult show(QWidget* owner, const MessageRequest& request) override;
};

// Makes the real boxes the ones MsgBox shows (tests may still put their own in front).
void InstallWidgetMessageBoxes();

}  // namespace ApiLib
