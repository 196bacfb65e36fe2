// CNarra_BoothView: the controls of the desk, their rectangles, fonts, colours, icons,
// tool tips and accessible names, and the window sizes.

#include <QAccessible>
#include <QCheckBox>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>

#include <iterator>

#include "app/announcer.h"
#include "app/display_label.h"
#include "app/main_frame.h"
#include "app/narra_booth_view.h"
#include "correction/ui/correction_status_box.h"
#include "correction/ui/level_meter.h"
#include "correction/ui/level_ruler.h"
#include "phrase/ui/waveform_ctrl.h"

// Q_INIT_RESOURCE cannot be used inside a namespace, so this wrapper stands outside app. The
// explicit call keeps the icons available when they are linked in from a static library.
static void InitIconResources() { Q_INIT_RESOURCE(icons); }

namespace app {
namespace {

// A control's rectangle with the waveform area shown. Controls below that area move
// up by kWaveAreaHeight when it is hidden.
struct Placement {
  // Pixels relative to the view's top left corner.
  int id, x, y, w, h;
};

// Also the height that ViewHeight adds for the area, so the window and the controls below the
// waveform shift by the same amount.
constexpr int kWaveAreaHeight = 180;
// Lies between the bottom of the waveform frame (153 + 175 = 328) and the transport row at 338. A
// control added below the area needs a y of at least 330, or it will not move up.
constexpr int kBelowWaveY = 330;  // controls from here down sit below the waveform area

// The single source of positions for LayoutControls. The bare numbers are the key labels from
// kKeyLabels. The transport buttons and their labels end at 380 and the file area starts at 387,
// which is where the reduced window cuts the view.
constexpr Placement kPlacements[] = {
    {id::kFileName, 12, 6, 282, 24},
    {id::kStatusPanel, 12, 30, 172, 50},
    {id::kDisplayFrame, 12, 30, 282, 53},
    {id::kMicText, 200, 33, 89, 15},
    {id::kPlayText, 200, 48, 89, 15},
    {id::kSpeedText, 200, 65, 89, 15},
    {id::kTimeBox, 12, 83, 282, 72},
    {id::kNowTime, 19, 107, 161, 41},
    {id::kTotalTime, 182, 116, 103, 33},
    {id::kNowCaption, 70, 89, 51, 15},
    {id::kTotalCaption, 201, 89, 51, 15},
    {id::kCorrectionBox, 296, 6, 366, 77},
    {id::kInputMeter, 324, 24, 324, 17},
    {id::kOutputMeter, 324, 50, 324, 12},
    {id::kPhraseBox, 296, 83, 366, 72},
    {id::kPhraseCaption, 326, 87, 51, 15},
    {id::kNowNo, 303, 107, 96, 41},
    {id::kInCaption, 431, 86, 26, 15},
    {id::kInNo, 411, 116, 65, 33},
    {id::kOutCaption, 509, 87, 30, 12},
    {id::kOutNo, 492, 116, 65, 33},
    {id::kMarkSearchText, 579, 116, 74, 17},
    {id::kSectionText, 581, 135, 74, 17},
    {id::kWaveFrame, 12, 153, 652, 175},
    {id::kRuler, 17, 170, 30, 152},
    {id::kWaveform, 49, 170, 606, 131},
    {id::kWaveScroll, 49, 303, 606, 15},
    {id::kRev, 13, 338, 39, 26},
    {id::kFwd, 53, 338, 39, 26},
    {id::kPlay, 93, 338, 39, 26},
    {id::kRec, 133, 338, 39, 26},
    {id::kPause, 173, 338, 39, 26},
    {id::kStop, 213, 338, 39, 26},
    {id::kHead, 253, 338, 39, 26},
    {id::kTail, 293, 338, 39, 26},
    {id::kUndo, 333, 338, 39, 26},
    {id::kIn, 387, 338, 39, 26},
    {id::kOut, 429, 338, 39, 26},
    {id::kBack, 482, 338, 39, 26},
    {id::kNext, 524, 338, 39, 26},
    {id::kMark, 574, 338, 39, 26},
    {id::kDisplaySwitch, 623, 338, 39, 26},
    {1060, 13, 366, 39, 14},
    {1061, 52, 366, 39, 14},
    {1062, 93, 366, 39, 14},
    {1063, 132, 366, 39, 14},
    {1064, 173, 366, 39, 14},
    {1065, 213, 366, 39, 14},
    {1066, 254, 366, 39, 14},
    {1067, 294, 366, 39, 14},
    {1114, 334, 366, 39, 14},
    {1068, 387, 366, 39, 14},
    {1069, 429, 366, 39, 14},
    {1070, 482, 366, 39, 14},
    {1071, 524, 366, 39, 14},
    {1072, 574, 366, 39, 14},
    {1073, 623, 366, 39, 14},
    {id::kFileArea, 12, 387, 511, 210},
    {id::kFileList, 23, 404, 387, 165},
    {id::kOpen, 425, 404, 82, 29},
    {id::kNew, 425, 438, 82, 29},
    {id::kDelete, 425, 472, 82, 29},
    {id::kSplit, 425, 506, 82, 29},
    {id::kJoin, 425, 540, 82, 29},
    {id::kPlayGroup, 536, 389, 60, 209},
    {id::kMicGroup, 600, 389, 60, 209},
    {id::kPlayVolume, 546, 410, 46, 164},
    {id::kMicVolume, 609, 410, 46, 164},
    {1074, 189, 579, 39, 14},
    {1075, 546, 579, 39, 14},
    {1076, 609, 579, 39, 14},
    {id::kMarkSearch, 333, 579, 74, 15},
    {id::kFolderRow, 12, 596, 649, 54},
    {id::kFolder, 23, 612, 560, 27},
    {id::kSelect, 586, 612, 63, 27},
};

// One row drives the button's creation, font, icon, tool tip and accessible name.
struct ButtonDef {
  int id;
  const char* caption;
  const char* tip;   // "" for none
  const char* icon;  // "" for a caption shown as text
};

// An ampersand marks the Alt key of a text button. The display switch has no caption, so its tip
// serves as its accessible name, and its icon here is a default that ApplyIcons replaces according
// to the window size.
constexpr ButtonDef kButtons[] = {
    {id::kRev, "REV", "巻戻し", "rev"},
    {id::kFwd, "FWD", "早送り", "fwd"},
    {id::kPlay, "PLAY", "再生", "play"},
    {id::kRec, "REC", "録音", "rec"},
    {id::kPause, "PAUSE", "一時停止", "pause"},
    {id::kStop, "STOP", "停止", "stop"},
    {id::kHead, "HEAD", "先頭へ", "head"},
    {id::kTail, "TAIL", "末尾へ", "tail"},
    {id::kUndo, "UNDO", "元に戻す", "undo"},
    {id::kIn, "IN", "フレーズIN", "in"},
    {id::kOut, "OUT", "フレーズOUT", "out"},
    {id::kBack, "BACK", "前のフレーズ", "back"},
    {id::kNext, "NEXT", "次のフレーズ", "next"},
    {id::kMark, "MARK", "MARK", "mark"},
    {id::kDisplaySwitch, "", "表示切替", "size_standard"},
    {id::kOpen, "決定(&E)", "", ""},
    {id::kNew, "新規作成(&N)...", "", ""},
    {id::kDelete, "削除(&D)", "", ""},
    {id::kSplit, "分割(&C)...", "", ""},
    {id::kJoin, "結合(&J)...", "", ""},
    {id::kSelect, "選択(&W)...", "", ""},
};

// An id with one text; the key labels, the captions and the screen reader descriptions share it.
struct LabelDef {
  int id;
  const char* caption;
};

// The order follows the screen from left to right, which is why 1114 stands between 1067 and 1068.
constexpr LabelDef kKeyLabels[] = {
    {1060, "(A)"}, {1061, "(S)"}, {1062, "(D)"},  {1063, "(F)"},  {1064, "(G)"},  {1065, "(H)"},
    {1066, "(C)"}, {1067, "(V)"}, {1114, "(U)"},  {1068, "(Q)"},  {1069, "(W)"},  {1070, "(E)"},
    {1071, "(R)"}, {1072, "(T)"}, {1073, "(F5)"}, {1074, "(F2)"}, {1075, "(F3)"}, {1076, "(F4)"},
};

constexpr LabelDef kCaptions[] = {
    {id::kNowCaption, "時間"}, {id::kTotalCaption, "総時間"}, {id::kPhraseCaption, "フレーズ"},
    {id::kInCaption, "IN"},    {id::kOutCaption, "OUT"},
};

// The role is the name of the display, and the caption is the text it shows until real values
// arrive.
struct DisplayDef {
  int id;
  const char* role;
  const char* caption;
};

// Dashes stand for values that exist only with an open book.
constexpr DisplayDef kDisplays[] = {
    {id::kMicText, "マイク音量表示", "マイクVol"},
    {id::kPlayText, "再生音量表示", "再生Vol"},
    {id::kSpeedText, "再生スピード", "スピード"},
    {id::kNowTime, "現在時間", "-:--:--/"},
    {id::kTotalTime, "総時間", "-:--:--"},
    {id::kNowNo, "現在フレーズ", "-"},
    {id::kInNo, "INフレーズ", "-"},
    {id::kOutNo, "OUTフレーズ", "-"},
    {id::kSectionText, "区切り", "区切り"},
    {id::kMarkSearchText, "MARK検索", ""},
};

// What each control does and its key, as screen readers read it after the name.
constexpr LabelDef kDescriptions[] = {
    {id::kRev, "巻戻し。押すたびに速くなる (A)"},
    {id::kFwd, "早送り。押すたびに速くなる (S)"},
    {id::kPlay, "再生 (D)"},
    {id::kRec, "録音 (F)"},
    {id::kPause, "一時停止・再開 (G)"},
    {id::kStop, "停止 (H)"},
    {id::kHead, "ファイルの先頭へ (C)"},
    {id::kTail, "ファイルの末尾へ (V)"},
    {id::kUndo, "直前の録音や編集を元に戻す (U)"},
    {id::kIn, "現在のフレーズをINにする・INを解除する (Q)"},
    {id::kOut, "現在のフレーズをOUTにする・末尾までにする・解除する (W)"},
    {id::kBack, "前のフレーズへ移って再生 (E)"},
    {id::kNext, "次のフレーズへ移って再生 (R)"},
    {id::kMark, "現在のフレーズのMARKを付ける・外す (T)"},
    {id::kDisplaySwitch, "標準表示と縮小表示の切替 (F5)"},
    {id::kOpen, "選択したファイルを開く (Enter, Alt+E)"},
    {id::kNew, "新しいファイルを作る (Alt+N)"},
    {id::kDelete, "選択したファイルを削除する (Alt+D)"},
    {id::kSplit, "ファイルを現在の位置で分割する (Alt+C)"},
    {id::kJoin, "ファイルを結合する (Alt+J)"},
    {id::kSelect, "本のフォルダを選ぶ (Alt+W)"},
    {id::kFileList, "本のフォルダのファイル。Enterで開く (F2)"},
    {id::kPlayVolume, "再生の音量 (F3)"},
    {id::kMicVolume, "マイクの音量 (F4)"},
    {id::kFolder, "本のフォルダ (選択: Alt+W)"},
    {id::kFileName, "開いているファイルの名前"},
    {id::kNowTime, "現在の位置 時:分:秒。クリックで校正メモ (F7)"},
    {id::kTotalTime, "ファイルの長さ 時:分:秒"},
    {id::kNowNo, "現在のフレーズ番号。MARK付きは緑"},
    {id::kInNo, "INフレーズの番号 (Q)"},
    {id::kOutNo, "OUTフレーズの番号。末尾までは赤 (W)"},
    {id::kMicText, "マイクの音量 (F4)"},
    {id::kPlayText, "再生の音量 (F3)"},
    {id::kSpeedText, "再生スピード (再生スピードメニュー)"},
    {id::kSectionText, "フレーズを区切る無音の長さ (区切り設定メニュー)"},
    {id::kMarkSearchText, "MARK検索中はMARKと表示 (フレーズ操作メニュー)"},
    {id::kInputMeter, "録音・再生のレベル dB"},
    {id::kOutputMeter, "マイク入力のレベル dB"},
    {id::kWaveform, "値は現在の位置と選択範囲。クリックで移動、左右キーで0.1秒、Shiftで選択"},
    {id::kWaveScroll, "音声波形のスクロール"},
    {1060, "巻戻しのキー"},
    {1061, "早送りのキー"},
    {1062, "再生のキー"},
    {1063, "録音のキー"},
    {1064, "一時停止のキー"},
    {1065, "停止のキー"},
    {1066, "先頭へのキー"},
    {1067, "末尾へのキー"},
    {1114, "元に戻すのキー"},
    {1068, "INのキー"},
    {1069, "OUTのキー"},
    {1070, "前のフレーズのキー"},
    {1071, "次のフレーズのキー"},
    {1072, "MARKのキー"},
    {1073, "表示切替のキー"},
    {1074, "ファイル一覧のキー"},
    {1075, "再生音量のキー"},
    {1076, "マイク音量のキー"},
};

// The keyboard focus row by row: the waveform of the display row, the transport row,
// the file list and its buttons, the volumes, the folder.
constexpr int kFocusOrder[] = {
    id::kWaveform, id::kRev,    id::kFwd,   id::kPlay,          id::kRec,        id::kPause,
    id::kStop,     id::kHead,   id::kTail,  id::kUndo,          id::kIn,         id::kOut,
    id::kBack,     id::kNext,   id::kMark,  id::kDisplaySwitch, id::kFileList,   id::kOpen,
    id::kNew,      id::kDelete, id::kSplit, id::kJoin,          id::kPlayVolume, id::kMicVolume,
    id::kFolder,   id::kSelect,
};

// White on black is the normal display; green and red mark special states, such as a marked phrase
// or an OUT that reaches to the end.
const QColor kBlack(0, 0, 0), kWhite(255, 255, 255);
const QColor kGreen(0x40, 0xFF, 0x40), kRed(0xFF, 0x40, 0x40);

// A desk font whose character cell (ascent + descent) is the given height in pixels,
// as the desk's fonts were made: the face's em is a little smaller than its cell.
QFont DeskFont(const char* family, int pixels) {
  QFont f(QString::fromUtf8(family));
  f.setWeight(QFont::Normal);
  f.setStyleStrategy(QFont::PreferAntialias);
  // The cell height is measured for each size, because its relation to the pixel size depends on
  // the face. The first size that fits is the largest one. If none fits, the font keeps the last
  // size tried, 2.
  for (int size = pixels; size > 1; --size) {
    f.setPixelSize(size);
    if (QFontMetrics(f).height() <= pixels) break;
  }
  return f;
}

// Replaces the text and background colours and leaves the rest of the palette, such as the
// selection colours, as it was. A missing control is ignored.
void Paint(QWidget* w, const QColor& text, const QColor& back) {
  if (!w) return;
  QPalette p = w->palette();
  for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    p.setColor(role, text);
  p.setColor(QPalette::Disabled, QPalette::Text, text);
  p.setColor(QPalette::Disabled, QPalette::WindowText, text);
  // Labels and frames take their background from Window, text fields and lists from Base, so both
  // are set.
  for (auto role : {QPalette::Window, QPalette::Base}) p.setColor(role, back);
  p.setColor(QPalette::Disabled, QPalette::Base, back);
  w->setPalette(p);
  // Without this a label would not fill its own background, and the colour would not show.
  w->setAutoFillBackground(true);
}

// A sunken black frame behind displays.
QFrame* SunkenFrame(QWidget* parent, const char* role) {
  auto* f = new QFrame(parent);
  f->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  f->setLineWidth(2);
  f->setAccessibleName(QString::fromUtf8(role));
  Paint(f, kWhite, kBlack);
  return f;
}

// A placeholder for a painting control that another part of the studio provides.
QFrame* Placeholder(QWidget* parent, const char* role, bool black) {
  auto* f = new QFrame(parent);
  f->setAccessibleName(QString::fromUtf8(role));
  if (black) Paint(f, kWhite, kBlack);
  return f;
}

}  // namespace

// The value 1 means reduced for the first argument and shown for the second. With the waveform the
// heights are 665 and 390, without it 485 and 210.
int CNarra_BoothView::ViewHeight(int windowSize, int waveView) {
  return (windowSize == 1 ? 210 : 485) + (waveView == 1 ? kWaveAreaHeight : 0);
}

// Builds and registers the controls once; later code finds them by id through control(). Siblings
// are stacked in order of creation, so the order here also decides what covers what. Rectangles
// and button icons are not set here: LayoutControls and ApplyIcons do that.
void CNarra_BoothView::CreateControls() {
  // Must come before the first icon is loaded, which already happens for the volume group pictures
  // below.
  InitIconResources();
  CDisplayLabel::InstallAccessibility();
  // Stores the widget under its id and names it after that id, such as "c1060". The map holds
  // plain pointers; the view owns the widgets as their Qt parent. The result is a plain QWidget,
  // so anything specific to a type is set before the call or through a cast.
  auto add = [this](int id, QWidget* w) {
    m_Controls[id] = w;
    w->setObjectName(QString("c%1").arg(id));
    return w;
  };

  // Frames first: what is made later is drawn on top of them.
  add(id::kDisplayFrame, SunkenFrame(this, "表示枠"));
  auto* timeBox = add(id::kTimeBox, SunkenFrame(this, "時間枠"));
  timeBox->installEventFilter(this);  // a click sends command 1050
  add(id::kPhraseBox, SunkenFrame(this, "フレーズ枠"));
  add(id::kCorrectionBox, new correction::CorrectionStatusBox(this));
  auto* waveFrame = new QGroupBox(this);
  waveFrame->setAccessibleName(QString::fromUtf8("波形枠"));
  add(id::kWaveFrame, waveFrame);
  for (auto [gid, role] :
       {std::pair{id::kFileArea, "ファイル枠"}, std::pair{id::kFolderRow, "フォルダ枠"}}) {
    auto* g = new QGroupBox(this);
    g->setAccessibleName(QString::fromUtf8(role));
    add(gid, g);
  }
  // These boxes show a small picture in place of a title, so the caption serves as the accessible
  // name.
  for (auto [gid, caption, icon] : {std::tuple{id::kPlayGroup, "再生　", "speaker"},
                                    std::tuple{id::kMicGroup, "マイク", "microphone"}}) {
    auto* g = new QGroupBox(this);
    g->setAccessibleName(QString::fromUtf8(caption));
    auto* picture = new QLabel(g);
    picture->setPixmap(QIcon(QString(":/icons/%1.svg").arg(icon)).pixmap(16, 16));
    picture->setGeometry(22, 0, 16, 16);
    picture->setAccessibleName(QString::fromUtf8(caption));
    add(gid, g);
  }

  auto* fileName = new QLineEdit(this);
  fileName->setReadOnly(true);
  // The file name is for display and stays out of the focus chain, while the folder field can be
  // reached with Tab.
  fileName->setFocusPolicy(Qt::NoFocus);
  fileName->setAccessibleName(QString::fromUtf8("ファイル名"));
  add(id::kFileName, fileName);
  auto* folder = new QLineEdit(this);
  folder->setReadOnly(true);
  folder->setAccessibleName(QString::fromUtf8("フォルダ"));
  add(id::kFolder, folder);

  // The status panel (its modes are drawn by the status panel widget).
  add(id::kStatusPanel, Placeholder(this, "状態表示", true));
  // The level meters: 1037 the corrected (or played) level, 1047 the microphone's
  // input in one colour.
  add(id::kInputMeter, new correction::LevelMeter(QString::fromUtf8("録音再生レベル"), this));
  auto* micMeter = new correction::LevelMeter(QString::fromUtf8("マイク入力レベル"), this);
  micMeter->SetSingleColour(QColor(0, 128, 255));
  add(id::kOutputMeter, micMeter);
  // The waveform, its ruler and scroll bar (line steps of 1 s, pages of 60 s).
  add(id::kRuler, new correction::LevelRuler(this));
  add(id::kWaveform, new phrase::CWaveformCtrl(this));
  auto* scroll = new QScrollBar(Qt::Horizontal, this);
  // An empty range leaves nothing to scroll until a book sets one.
  scroll->setRange(0, 0);
  // The bar counts in tenths of a second, so 10 is one second and 600 is a minute.
  scroll->setSingleStep(10);
  scroll->setPageStep(600);
  scroll->setAccessibleName(QString::fromUtf8("波形スクロール"));
  add(id::kWaveScroll, scroll);

  for (const DisplayDef& d : kDisplays)
    add(d.id, new CDisplayLabel(QString::fromUtf8(d.role), QString::fromUtf8(d.caption), this));
  for (const LabelDef& l : kCaptions) {
    auto* label = new QLabel(QString::fromUtf8(l.caption), this);
    label->setAccessibleName(QString::fromUtf8(l.caption));
    add(l.id, label);
  }
  for (const LabelDef& l : kKeyLabels) {
    auto* label = new QLabel(QString::fromUtf8(l.caption), this);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setAccessibleName(QString::fromUtf8(l.caption));
    add(l.id, label);
  }
  for (const ButtonDef& b : kButtons) {
    auto* button = new QPushButton(QString::fromUtf8(b.caption), this);
    // The name comes from the table and not from the button, because ApplyIcons later empties the
    // text of icon buttons. Dropping the ampersand turns "決定(&E)" into "決定(E)".
    button->setAccessibleName(*b.caption ? QString::fromUtf8(b.caption).remove('&')
                                         : QString::fromUtf8(b.tip));
    button->setAutoDefault(false);
    add(b.id, button);
  }

  auto* list = new QListWidget(this);
  list->setSortingEnabled(true);
  // Several rows can be selected so that two files can be chosen for joining. Commands for one
  // file therefore check the number of selected rows.
  list->setSelectionMode(QAbstractItemView::ExtendedSelection);
  list->setAccessibleName(QString::fromUtf8("ファイル一覧"));
  add(id::kFileList, list);

  auto* markSearch = new QCheckBox(QString::fromUtf8("MARK"), this);
  markSearch->setAccessibleName(QString::fromUtf8("MARK検索"));
  // The box stays hidden and serves as the state of the mark search, which RunKey reads and
  // switches.
  markSearch->hide();
  add(id::kMarkSearch, markSearch);

  for (auto [tid, role] :
       {std::pair{id::kPlayVolume, "再生音量"}, std::pair{id::kMicVolume, "マイク音量"}}) {
    auto* slider = new QSlider(Qt::Vertical, this);
    slider->setAccessibleName(QString::fromUtf8(role));
    add(tid, slider);
  }
  // Group boxes of the trackbars sit behind them.
  control(id::kPlayGroup)->lower();
  control(id::kMicGroup)->lower();
  // Each lower() puts its widget beneath all its siblings, so the last one named ends up at the
  // very bottom, and all of these lie below the two volume boxes.
  for (int f : {id::kFileArea, id::kFolderRow, id::kWaveFrame, id::kCorrectionBox, id::kPhraseBox,
                id::kTimeBox, id::kDisplayFrame})
    control(f)->lower();

  // The announcement line of screen readers, under everything else.
  new CAnnouncer(this);
  // Done once all the described controls exist; an id without a control is skipped.
  for (const LabelDef& d : kDescriptions)
    if (QWidget* w = control(d.id)) w->setAccessibleDescription(QString::fromUtf8(d.caption));
  control(id::kWaveform)->setFocusPolicy(Qt::StrongFocus);
  // Links each control to the one before it. Qt needs the pairs in chain order, as here, because a
  // later call could otherwise break an earlier link.
  for (size_t i = 1; i < std::size(kFocusOrder); ++i)
    setTabOrder(control(kFocusOrder[i - 1]), control(kFocusOrder[i]));
  // The running time is announced at most once a second (winds change it faster).
  static_cast<CDisplayLabel*>(control(id::kNowTime))->setEventInterval(1000);

  // These three use most controls without a null test, so they must follow the creation of all of
  // them.
  ApplyFonts();
  ApplyColours();
  ApplyToolTips();
  // Right alignment keeps the slash that ends the current time next to the total time beside it.
  static_cast<QLabel*>(control(id::kNowTime))->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  static_cast<QLabel*>(control(id::kNowNo))->setAlignment(Qt::AlignCenter);
  static_cast<QLabel*>(control(id::kInNo))->setAlignment(Qt::AlignCenter);
  static_cast<QLabel*>(control(id::kOutNo))->setAlignment(Qt::AlignCenter);
}

// Variable names give the face and the cell height: g18 is the second face at 18 pixels.
void CNarra_BoothView::ApplyFonts() {
  const char* p = "IPAPGothic";
  const char* g = "IPAGothic";
  QFont p12 = DeskFont(p, 12), g12 = DeskFont(g, 12), g18 = DeskFont(g, 18);
  QFont p29 = DeskFont(p, 29), p44 = DeskFont(p, 44), p10 = DeskFont(p, 10);
  for (const ButtonDef& b : kButtons) control(b.id)->setFont(p12);
  for (const LabelDef& l : kKeyLabels) control(l.id)->setFont(p12);
  for (int i : {id::kMarkSearch, id::kMarkSearchText}) control(i)->setFont(p12);
  for (int i : {id::kPhraseCaption, id::kInCaption, id::kOutCaption, id::kSectionText,
                id::kNowCaption, id::kTotalCaption, id::kMicText, id::kPlayText, id::kSpeedText})
    control(i)->setFont(g12);
  for (int i : {id::kFileName, id::kFolder, id::kFileList}) control(i)->setFont(g18);
  for (int i : {id::kInNo, id::kOutNo, id::kTotalTime}) control(i)->setFont(p29);
  for (int i : {id::kNowNo, id::kNowTime}) control(i)->setFont(p44);
  for (int i : {id::kWaveform, id::kWaveScroll, id::kRuler, id::kWaveFrame})
    control(i)->setFont(p10);
  // The time displays keep every digit in sight: their face is wider than the one the
  // rectangles were drawn for, so the size comes down until the longest text fits.
  for (auto [i, sample, width] :
       {std::tuple{id::kNowTime, "0:00:00/", 161}, std::tuple{id::kTotalTime, "0:00:00", 103}}) {
    QFont f = control(i)->font();
    // Four pixels are kept free, so the current time must fit into 157. The widths repeat those in
    // kPlacements and must change with them. Eight pixels is the smallest size, even if the text
    // is then still too wide.
    while (f.pixelSize() > 8 && QFontMetrics(f).horizontalAdvance(sample) > width - 4)
      f.setPixelSize(f.pixelSize() - 1);
    control(i)->setFont(f);
  }
}

// Sets all display colours from the current state, so it can be called again whenever the speed,
// the phrase mark or the OUT setting changes.
void CNarra_BoothView::ApplyColours() {
  for (int i : {id::kFileName, id::kFolder, id::kMicText, id::kPlayText, id::kNowTime,
                id::kTotalTime, id::kNowCaption, id::kTotalCaption, id::kPhraseCaption,
                id::kInCaption, id::kInNo, id::kOutCaption, id::kSectionText})
    Paint(control(i), kWhite, kBlack);
  // Speed code 2 is normal speed (x1.00); other speeds stand out in green.
  Paint(control(id::kSpeedText), m_Speed == 2 ? kWhite : kGreen, kBlack);
  if (m_NowPhraseMark)
    Paint(control(id::kNowNo), kBlack, kGreen);
  else
    Paint(control(id::kNowNo), kWhite, kBlack);
  if (m_OutToEnd)
    Paint(control(id::kOutNo), kBlack, kRed);
  else
    Paint(control(id::kOutNo), kWhite, kBlack);
  Paint(control(id::kMarkSearchText), kGreen, kBlack);
}

// Can be repeated at any time; OnDisplaySwitch relies on this to change the picture on its own
// button.
void CNarra_BoothView::ApplyIcons() {
  for (const ButtonDef& b : kButtons) {
    // The file commands have no icon and keep their caption, with it their Alt key.
    if (!*b.icon) continue;
    auto* button = static_cast<QPushButton*>(control(b.id));
    // The picture follows the current window size, so m_WindowSize must be set before the call.
    const char* icon = b.id == id::kDisplaySwitch
                           ? (m_WindowSize == 1 ? "size_reduced" : "size_standard")
                           : b.icon;
    button->setIcon(QIcon(QString(":/icons/%1.svg").arg(icon)));
    button->setIconSize(QSize(24, 16));
    button->setText(QString());
  }
}

void CNarra_BoothView::ApplyToolTips() {
  for (const ButtonDef& b : kButtons)
    if (*b.tip) control(b.id)->setToolTip(QString::fromUtf8(b.tip));
}

// Places each control from the table rather than from where it is now, so repeated calls do not
// add up the shift.
void CNarra_BoothView::LayoutControls() {
  const bool wave = m_WaveView == 1;
  for (const Placement& p : kPlacements) {
    QWidget* w = control(p.id);
    if (!w) continue;
    int y = p.y;
    // With the waveform hidden the REV button, for example, goes from 338 to 158.
    if (!wave && p.y >= kBelowWaveY) y -= kWaveAreaHeight;
    w->setGeometry(p.x, y, p.w, p.h);
  }
  ShowWaveArea();
}

// Changes visibility alone. Hidden controls keep their rectangles, and Tab passes over them.
void CNarra_BoothView::ShowWaveArea() {
  const bool wave = m_WaveView == 1;
  for (int i : {id::kWaveform, id::kWaveScroll, id::kWaveFrame, id::kRuler})
    if (QWidget* w = control(i)) w->setVisible(wave);
}

// Reducing the window moves nothing: the file list, the volumes and the folder row simply fall
// below the lower edge. The view gets its fixed size before the frame is fitted around it.
void CNarra_BoothView::ApplyWindowSize(int reduced) {
  const int height = ViewHeight(reduced, m_WaveView);
  setFixedSize(680, height);
  m_Frame.FitToView(680, height);
}

void CNarra_BoothView::OnDisplaySwitch() {
  // The new value is stored first because ApplyIcons reads it.
  m_WindowSize = m_WindowSize == 1 ? 0 : 1;
  ApplyWindowSize(m_WindowSize);
  ApplyIcons();
}

// The order of the tests matters: a CDisplayLabel is also a QLabel, and the second test would
// bypass its own setDisplayText. Other kinds of control, and ids without one, are ignored.
void CNarra_BoothView::SetDisplayText(int i, const QString& text) {
  if (auto* d = qobject_cast<CDisplayLabel*>(control(i)))
    d->setDisplayText(text);
  else if (auto* l = qobject_cast<QLabel*>(control(i)))
    l->setText(text);
  else if (auto* e = qobject_cast<QLineEdit*>(control(i)))
    e->setText(text);
}

void CNarra_BoothView::SetEnabled(int i, bool on) {
  if (QWidget* w = control(i)) w->setEnabled(on);
}

void CNarra_BoothView::SetWaveformMouse(bool on) {
  if (phrase::CWaveformCtrl* w = waveform()) w->SetMouseEnabled(on);
}

void CNarra_BoothView::ShowSpeedText() {
  static const char* const kTexts[] = {"スピード  x0.75", "スピード  x1.00", "スピード  x1.25",
                                       "スピード  x1.50", "スピード  x1.75", "スピード  x2.00",
                                       "スピード x2.00L"};
  // Codes 1 to 7 select the texts in order, so 4 shows x1.50. Any other value falls back to 2,
  // which is x1.00, and keeps the index inside the table.
  int code = m_Speed >= 1 && m_Speed <= 7 ? m_Speed : 2;
  SetDisplayText(id::kSpeedText, QString::fromUtf8(kTexts[code - 1]));
  Paint(control(id::kSpeedText), code == 2 ? kWhite : kGreen, kBlack);
}

void CNarra_BoothView::ShowSectionText() {
  // Codes 1 to 6 mean 0.2 to 0.7 seconds, one tenth more than the code, and 29 means 3 seconds by
  // the same rule. Anything else is shown as code 3, which is 0.4 seconds.
  int code = (m_Section >= 1 && m_Section <= 6) || m_Section == 29 ? m_Section : 3;
  QString text = code == 29 ? QString::fromUtf8("区切り 3秒")
                            : QString::fromUtf8("区切り 0.%1秒").arg(code + 1);
  SetDisplayText(id::kSectionText, text);
}

// Whole-number division by 3276 brings the volume to a short scale: 32768 shows as 10 and 65535 as
// 20. A line that is not available shows a dash instead of a number.
void CNarra_BoothView::ShowVolumeTexts() {
  SetDisplayText(id::kMicText, m_MicLineOk ? QString::asprintf("マイクVol %2d", m_MicVolume / 3276)
                                           : QString::fromUtf8("マイクVol －"));
  SetDisplayText(id::kPlayText, m_PlayLineOk
                                    ? QString::asprintf("再生Vol   %2d", m_PlayVolume / 3276)
                                    : QString::fromUtf8("再生Vol   －"));
}

}  // namespace app
