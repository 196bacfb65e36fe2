#pragma once
// DeskSettings: the desk's settings kept under the settings key between runs: the
// book folder, the playback speed and phrase separation, the two volumes, the window
// size and position, the three view flags, the calibration state and the
// proofreading start correction. Load() reads them once at start-up with every range
// rule applied; Save() writes all thirteen values once at shut-down. The five
// voice-correction values under the same key belong to the filter settings and are
// neither read nor touched here.
//
// Also the speed and separation menus as tables (code, menu id, menu text, label
// text) the view builds its menus from, and their enable rules.
//
// A plain value owned by the main view for the whole run. GUI thread only.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/registry.h"
#include "platform/shell.h"

namespace app {

// One item of the speed or separation menu.
struct MenuChoice {
  int code;                    // m_Speed / m_Section value
  int menuId;                  // command id
  std::string_view menuText;   // the menu item's text
  std::string_view labelText;  // the text of the speed label 1055 / separation label 1045
};

// Speed codes 1..7 (x0.75 .. x2.00, 7 = x2.00 line output), menu ids 32775..32781.
std::span<const MenuChoice> SpeedChoices();
// Separation codes 1..6 and 29 (0.2 s .. 0.7 s, 3 s), menu ids 32782..32787, 32802.
std::span<const MenuChoice> SectionChoices();
// The choice of a code, or of a menu id; nullptr when there is none.
const MenuChoice* SpeedByCode(int code);
const MenuChoice* SpeedByMenuId(int menuId);
const MenuChoice* SectionByCode(int code);
const MenuChoice* SectionByMenuId(int menuId);
// The label texts; a code outside the table shows the default's text (x1.00, 0.4 s).
std::string_view SpeedLabelText(int code);
std::string_view SectionLabelText(int code);
// The speed items are disabled while recording, rewinding or fast-forwarding (they
// stay enabled during playback); the separation items while the desk is busy at all.
bool SpeedMenuEnabled(bool rec, bool rew, bool ff);
bool SectionMenuEnabled(bool run, bool rec, bool ff, bool rew);

// "-2.55" -> "-2.5": a text that is entirely a number from -3 to 0, cut toward zero to
// whole tenths and written with one decimal; nothing for any other text.
std::optional<std::string> ParseTimeCorrect(std::string_view text);

class DeskSettings {
 public:
  static constexpr std::string_view kKey = "SOFTWARE\\ORV\\Moriva\\V01";
  static constexpr int kSpeedDefault = 2;
  static constexpr int kSectionDefault = 3;
  static constexpr std::string_view kTimeCorrectDefault = "-2.0";
  // A left edge at least this far left stays (the frame may stand partly off screen).
  static constexpr int kMinWindowX = -680;

  // Where the frame would stand, given by the view before Load().
  struct Screen {
    int centredX = 0;  // left and top edges of the frame centred on the screen: the
    int centredY = 0;  // defaults of WindowX / WindowY
    // The screen size in pixels; nothing when it cannot be found (edges become 0).
    std::optional<int> width;
    std::optional<int> height;
  };

  // The book folder (no trailing '/'), see Load().
  std::string folder;
  uint32_t speed = kSpeedDefault;      // 1..7
  uint32_t section = kSectionDefault;  // 1..6, 29
  uint32_t playVolume = 0;             // stored as is; the mixer takes 0..65535
  uint32_t micVolume = 0;
  uint32_t windowSize = 0;   // 0 standard, 1 reduced
  uint32_t testRecFlag = 0;  // calibration state 0..2
  int windowX = 0;           // frame left / top edge; Save() writes these, so the
  int windowY = 0;           // view sets them to the frame's place before saving
  uint32_t waveView = 1;
  std::string timeCorrect{kTimeCorrectDefault};
  uint32_t phraseView = 1;
  uint32_t markView = 1;
  // Set by Load(): whether the key was found. Only then are windowX / windowY a place
  // to move the frame to (and phraseView / markView to hand to the waveform); on a
  // first start the frame keeps the place the system gave it.
  bool restored = false;
  // Set by Load(): whether PlayVolume / MicVolume were read from the key. Without
  // them the desk takes the devices' volumes as they are, instead of silencing them.
  bool playVolumeStored = false;
  bool micVolumeStored = false;

  // Sets the defaults, then reads the key: missing values, values of another type and
  // values out of range keep or fall back to their defaults. The folder: a stored
  // folder that no longer exists, or none at all, becomes the default work folder
  // (documents/Moriva/work, created when missing), and when that cannot be made, the
  // program's folder + "/work"; a folder that still does not exist becomes the
  // program's folder. True when the key was found.
  bool Load(platform::Registry& registry, platform::Shell& shell, const Screen& screen);
  // Writes all thirteen values (creating the key); false when the store could not be
  // written (nothing else happens then).
  bool Save(platform::Registry& registry) const;

  // documents/Moriva/work, created when missing; else the program's folder + "/work".
  static std::string DefaultWorkFolder(platform::Shell& shell);
};

}  // namespace app
