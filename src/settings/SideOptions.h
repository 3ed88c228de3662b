// SideOptions: every setting kept outside the settings file, one line each: its file, group,
// key, default and bounds. A new setting is one more line here; its file is created at its
// first save. The names in the files never change once written, so users' files still read.
#pragma once

#include "settings/OptionsStore.h"

namespace SideOptions {

// ---- the files ------------------------------------------------------------------------------
inline constexpr OptionsFile DisplayFile{"display.ini", OptionsFile::Layout::Sections, 4096, nullptr};
inline constexpr OptionsFile VoiceFile{"voice.ini", OptionsFile::Layout::Sections, 64 * 1024, nullptr};
inline constexpr OptionsFile KeysFile{
    "keys.ini", OptionsFile::Layout::Lines, 64 * 1024,
    "# K31 キー操作（「キー操作」ダイアログが書きます）\n"
    "# 一行に一つのキー：操作名 = キー。キーを持たない操作は「操作名 =」。\n"};
inline constexpr OptionsFile ServerFile{"server.ini", OptionsFile::Layout::Sections, 4096, nullptr};
// Every side file, for the start-up's clean-up and the tools.
inline constexpr const OptionsFile* kFiles[] = {&DisplayFile, &VoiceFile, &KeysFile, &ServerFile};

// ---- display.ini: how big and where the board is shown -------------------------------------
inline constexpr IntOption Zoom{&DisplayFile, "display", "zoom", 1, 1, 6};
inline constexpr BoolOption FullScreen{&DisplayFile, "display", "fullScreen", false};
inline constexpr TextOption Monitor{&DisplayFile, "display", "monitor", "", 200};
// "画面に合わせる": the board at the largest size that fits, whole or not.
inline constexpr BoolOption FitToScreen{&DisplayFile, "display", "fitToScreen", false};

// ---- voice.ini: the announcement voice ------------------------------------------------------
inline constexpr TextOption VoiceEngine{&VoiceFile, "voice", "engine", "", 100};
inline constexpr TextOption VoiceName{&VoiceFile, "voice", "voice", "", 200};
inline constexpr IntOption VoiceSpeed{&VoiceFile, "voice", "speed", 100, 50, 200};
inline constexpr IntOption VoicePitch{&VoiceFile, "voice", "pitch", 50, 0, 100};
inline constexpr IntOption VoiceVolume{&VoiceFile, "voice", "volume", 100, 0, 100};
// The chimes' level (every sound of the channels S1 to S4), in the speech volume's steps.
inline constexpr IntOption ChimeVolume{&VoiceFile, "sound", "chimes", 100, 0, 100};

// ---- server.ini: the board in a browser ------------------------------------------------------
inline constexpr BoolOption ServerOn{&ServerFile, "server", "on", false};
// Listening on the network is a choice of its own; otherwise only this machine reaches it.
inline constexpr BoolOption ServerNetwork{&ServerFile, "server", "network", false};
inline constexpr IntOption ServerPort{&ServerFile, "server", "port", 8031, 1, 65535};
// On the network, anyone may view the board without the view token.
inline constexpr BoolOption ServerPublicView{&ServerFile, "server", "publicView", false};
// Kept so that a paired phone stays paired when the board starts again; renewing replaces them.
inline constexpr TextOption ServerPairCode{&ServerFile, "server", "pairCode", "", 64};
inline constexpr TextOption ServerViewToken{&ServerFile, "server", "viewToken", "", 64};

// keys.ini holds one line a key of an action (input/KeyMap names the actions).

}  // namespace SideOptions
