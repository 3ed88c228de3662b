// mdlK31_000: what is particular to the K31 board: blanking the cells, the model defaults and
// the numbering of the ticket-number labels.
#pragma once

#include <QString>
#include <array>
#include <cstdint>

class Form1;

namespace mdlK31_000 {
void ResetAllDegit(Form1& panel);
// The model's defaults: its ticket-number labels on, in its colours (the live settings' fields
// are handed in), and the built-in face for all three backlight states.
void SetModelDefault(Form1& panel, int16_t& UseSeiriNumAuto,
                     std::array<uint32_t, 3>& SeiriNumColor);
void SeirikenNumSet(Form1& panel, const int16_t& mode, const int16_t& zeroPad);

// The caption of label 1 for a mode and the caption of number k (pure, for tests and the UI).
QString LabelOneText(int16_t mode);
QString NumberCaption(int k, bool zeroPad);
// Applies the label texts and fonts to a set of 51 labels (index 0 unused).
class LabelSink {
public:
  virtual ~LabelSink() = default;
  virtual void setCaption(int label, const QString& text) = 0;
  virtual void setFont(int label, const QString& face) = 0;
};
void NumberLabels(LabelSink& sink, int16_t mode, int16_t zeroPad);
}  // namespace mdlK31_000
