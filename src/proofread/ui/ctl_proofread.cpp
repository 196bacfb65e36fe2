/*
 * Keeps two pages in one stack, a list of entries and a form, and moves between them through
 * SetMode. ShowList and AddEdit first bind m_Notes to a WAV file through OpenFile; the list is
 * then rebuilt from m_Notes by Fill. Row n of the list is entry n of m_Notes, so the jump, edit
 * and delete calls use the row as an index. ShowForm puts the time and index of the entry in
 * m_FormTime and m_FormIndex, where SaveForm picks them up. A change of mode begun here is posted
 * to the screen; one the screen began is not.
 */
#include "proofread/ui/ctl_proofread.h"

#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>

#include "audio/book_files.h"
#include "proofread/proofread_file_map.h"

namespace proofread {
namespace {

QString U(const char* text) { return QString::fromUtf8(text); }

const char* const kStatusOpen = "未修正";
const char* const kStatusFixed = "修正済";

}  // namespace

// The order counts: ShowForm preselects the first kind for a new entry, and SaveForm falls back on
// the last when the kind is left blank.
QStringList C_ctlProofread::Kinds() {
  return {U("読み誤り"), U("ノイズ"), U("言い直し"), U("間"), U("その他")};
}

// Cuts to tenths instead of rounding: 3725.48 gives 37254 tenths, so s is 3725 and the text
// "1:02:05.4". The added 1e-6 keeps a product that falls a hair under a whole tenth from losing
// that tenth. Negative and non-finite times show as "0:00:00.0".
QString C_ctlProofread::TimeText(double seconds) {
  if (!std::isfinite(seconds) || seconds < 0) seconds = 0;
  const long long tenths = std::llround(std::floor(seconds * 10.0 + 1e-6));
  const long long s = tenths / 10;
  return QString::asprintf("%lld:%02lld:%02lld.%lld", s / 3600, s / 60 % 60, s % 60, tenths % 10);
}

C_ctlProofread::C_ctlProofread(QWidget* parent, CProofreadFileMap& bridge, TimeMessageTarget* frame,
                               ControlHooks hooks)
    : QWidget(parent), m_Bridge(bridge), m_Frame(frame), m_Hooks(std::move(hooks)) {
  setAccessibleName(U("校正票"));
  m_Pages = new QStackedWidget(this);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(m_Pages);

  // The list page.
  auto* listPage = new QWidget(m_Pages);
  auto* listLayout = new QVBoxLayout(listPage);
  m_ListTitle = new QLabel(listPage);
  m_List = new QTreeWidget(listPage);
  m_List->setColumnCount(4);
  m_List->setHeaderLabels({U("時間"), U("種別"), U("内容"), U("状態")});
  m_List->setRootIsDecorated(false);
  m_List->setSelectionMode(QAbstractItemView::SingleSelection);
  m_List->setAccessibleName(U("校正票一覧"));
  m_List->header()->setStretchLastSection(false);
  m_List->header()->setSectionResizeMode(2, QHeaderView::Stretch);
  m_List->installEventFilter(this);
  connect(m_List, &QTreeWidget::itemDoubleClicked, this, [this] { JumpToCurrent(); });
  auto* listButtons = new QHBoxLayout;
  auto* jump = new QPushButton(U("この位置へ移動(&J)"), listPage);
  auto* edit = new QPushButton(U("編集(&M)"), listPage);
  auto* remove = new QPushButton(U("削除(&X)"), listPage);
  // Inside a dialog push buttons are auto-default, and Enter in the list could press one of them;
  // here Enter belongs to the event filter.
  for (QPushButton* b : {jump, edit, remove}) {
    b->setAutoDefault(false);
    listButtons->addWidget(b);
  }
  listButtons->addStretch();
  connect(jump, &QPushButton::clicked, this, [this] { JumpToCurrent(); });
  connect(edit, &QPushButton::clicked, this, [this] { EditCurrent(); });
  connect(remove, &QPushButton::clicked, this, [this] { DeleteCurrent(); });
  listLayout->addWidget(m_ListTitle);
  listLayout->addWidget(m_List, 1);
  listLayout->addLayout(listButtons);
  // Added first, so it is page 0; SetMode relies on the list being 0 and the form 1.
  m_Pages->addWidget(listPage);

  // The form page (add and edit).
  auto* formPage = new QWidget(m_Pages);
  auto* form = new QVBoxLayout(formPage);
  m_FormTitle = new QLabel(formPage);
  m_Kind = new QComboBox(formPage);
  m_Kind->addItems(Kinds());
  m_Kind->setEditable(true);  // a kind of the proofreader's own is allowed
  m_Kind->setAccessibleName(U("種別"));
  m_Status = new QComboBox(formPage);
  // Index 0 is open and 1 is fixed; ShowForm and SaveForm translate e.fixed by these positions.
  m_Status->addItems({U(kStatusOpen), U(kStatusFixed)});
  m_Status->setAccessibleName(U("状態"));
  m_Note = new QPlainTextEdit(formPage);
  m_Note->setAccessibleName(U("内容"));
  m_Note->setTabChangesFocus(true);
  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel(U("種別"), formPage));
  row->addWidget(m_Kind, 1);
  row->addWidget(new QLabel(U("状態"), formPage));
  row->addWidget(m_Status);
  auto* formButtons = new QHBoxLayout;
  auto* save = new QPushButton(U("保存(&O)  Ctrl+Enter"), formPage);
  auto* back = new QPushButton(U("一覧へ戻る(&B)  Esc"), formPage);
  for (QPushButton* b : {save, back}) {
    b->setAutoDefault(false);
    formButtons->addWidget(b);
  }
  formButtons->addStretch();
  connect(save, &QPushButton::clicked, this, [this] { SaveForm(); });
  // LeaveAddEdit is silent because the screen calls it too; the second SetMode is what posts the
  // mode, so that the screen changes its title and size.
  connect(back, &QPushButton::clicked, this, [this] {
    LeaveAddEdit();
    SetMode(kList, true);
  });
  form->addWidget(m_FormTitle);
  form->addLayout(row);
  form->addWidget(new QLabel(U("内容"), formPage));
  form->addWidget(m_Note, 1);
  form->addLayout(formButtons);
  m_Pages->addWidget(formPage);
  for (QWidget* w :
       {static_cast<QWidget*>(m_Kind), static_cast<QWidget*>(m_Status),
        static_cast<QWidget*>(m_Note), static_cast<QWidget*>(save), static_cast<QWidget*>(back)})
    w->installEventFilter(this);
  // The line edit inside the editable box is an object of its own, and a filter on the box does
  // not see events sent straight to it.
  if (m_Kind->lineEdit()) m_Kind->lineEdit()->installEventFilter(this);
}

// Returns whether the notes of wavPath are loaded. A damaged file can still count as loaded: the
// readable entries are used and the user is told how many lines were not. An empty path changes
// nothing.
bool C_ctlProofread::OpenFile(const std::string& wavPath) {
  if (wavPath.empty()) return false;
  const std::string prof = audio::BookFiles(wavPath).prof();
  // Notes already open stay as they are in memory instead of being read again. The path alone
  // proves nothing, since m_WavPath is set below even when the load then fails.
  if (m_WavPath == wavPath && m_Notes.IsOpen() && m_Notes.Path() == prof) return true;
  m_WavPath = wavPath;
  const ProofNotes::LoadResult r = m_Notes.Load(prof);
  if (!r.ok && m_Hooks.tell) {
    m_Hooks.tell("校正データファイルを読み込めませんでした。\n" + prof);
  } else if (!r.damagedAs.empty() && m_Hooks.tell) {
    m_Hooks.tell("校正データファイルに読めない行がありました（" +
                 std::to_string(r.badLines.size()) +
                 "行）。\n読めた校正票だけを読み込み、元のファイルは次の名前で保存しました。\n" +
                 r.damagedAs);
  }
  return r.ok;
}

// Rebuilds every row in the order of m_Notes.Entries(). The list must not be sorted or filtered on
// its own, or its rows would no longer match the entry indexes.
void C_ctlProofread::Fill() {
  m_List->clear();
  const QString name = QFileInfo(QString::fromStdString(m_WavPath)).fileName();
  m_ListTitle->setText(U("校正票一覧: ") + name);
  for (const ProofEntry& e : m_Notes.Entries()) {
    QString status = U(e.fixed ? kStatusFixed : kStatusOpen);
    if (e.rangeChanged) status += U(" 範囲変更");
    // Line breaks in the note become blanks so that an entry stays on one line.
    auto* item = new QTreeWidgetItem({TimeText(e.time), QString::fromStdString(e.kind),
                                      QString::fromStdString(e.note).replace('\n', ' '), status});
    m_List->addTopLevelItem(item);
  }
  if (m_List->topLevelItemCount() > 0) m_List->setCurrentItem(m_List->topLevelItem(0));
  // Column 2, the note, stretches over what is left, so only the others are fitted to their text.
  for (int c : {0, 1, 3}) m_List->resizeColumnToContents(c);
}

// The add and edit modes share the form page. Going to the list refills it, which is how saved
// changes appear. The enum values are also the lParam values of the mode message; pass tellScreen
// as false when the screen itself made the call, as it has set its own mode by then.
void C_ctlProofread::SetMode(Mode mode, bool tellScreen) {
  m_Mode = mode;
  m_Pages->setCurrentIndex(mode == kList ? 0 : 1);
  if (mode == kList) {
    Fill();
    m_List->setFocus();
  } else {
    m_Note->setFocus();
  }
  if (tellScreen) m_Bridge.SendMode(m_Frame, mode);
}

// Only fills the form; the caller shows it with SetMode afterwards. An index of -1 means a new
// entry, any other must be a valid entry index.
void C_ctlProofread::ShowForm(Mode mode, double time, int index) {
  m_FormTime = time;
  m_FormIndex = index;
  const QString what = mode == kAdd ? U("校正票追加") : U("校正票編集");
  m_FormTitle->setText(what + U("  時間 ") + TimeText(time));
  if (index >= 0) {
    const ProofEntry& e = m_Notes.Entries()[size_t(index)];
    m_Kind->setCurrentText(QString::fromStdString(e.kind));
    m_Status->setCurrentIndex(e.fixed ? 1 : 0);
    m_Note->setPlainText(QString::fromStdString(e.note));
  } else {
    m_Kind->setCurrentIndex(0);
    m_Status->setCurrentIndex(0);
    m_Note->clear();
  }
}

void C_ctlProofread::AddEdit(const QString& path, double time, long /*messageId*/) {
  if (!OpenFile(path.toStdString())) {
    SetMode(kList, true);
    return;
  }
  const int index = m_Notes.Find(time);
  const Mode mode = index >= 0 ? kEdit : kAdd;
  // The form takes the found entry's own time, so saving writes that time back and not the one
  // asked for.
  ShowForm(mode, index >= 0 ? m_Notes.Entries()[size_t(index)].time : time, index);
  // The screen asked for the add mode; an entry at that time makes it the edit mode.
  SetMode(mode, mode == kEdit);
}

// The list is shown even when the load failed, after OpenFile has given its notice.
void C_ctlProofread::ShowList(const QString& path, long /*messageId*/) {
  OpenFile(path.toStdString());
  SetMode(kList, false);
}

void C_ctlProofread::RangeChange(double start, double end, double shift) {
  if (!m_Notes.IsOpen()) return;
  bool saved = true;
  m_Notes.ApplyRangeChange(start, end, shift, &saved);
  if (!saved) SaveFailed();
  // With the form open nothing is redrawn; SetMode refills the list on the way back.
  if (m_Mode == kList) Fill();
}

void C_ctlProofread::LeaveAddEdit() { SetMode(kList, false); }

void C_ctlProofread::DeskKey(short code) {
  if (m_Hooks.deskKey) m_Hooks.deskKey(code);
}

void C_ctlProofread::Closing() {
  // Entries still unwritten get one more try here. Text typed in an open form is dropped, and the
  // next opening starts from the list.
  if (m_Notes.Dirty()) m_Notes.Save();
  if (m_Mode != kList) SetMode(kList, false);
}

// An empty profPath lets go of whatever file is open; otherwise only a matching one is closed.
// Clearing m_WavPath makes the next OpenFile read the file anew.
void C_ctlProofread::LetGo(const std::string& profPath) {
  if (m_Notes.IsOpen() && (profPath.empty() || m_Notes.Path() == profPath)) {
    m_Notes.Close();
    m_WavPath.clear();
    m_List->clear();
  }
}

void C_ctlProofread::SaveFailed() {
  if (m_Hooks.tell)
    m_Hooks.tell("校正データファイルに書き込めませんでした。\n" + m_Notes.Path() +
                 "\n校正票は画面に残り、次の変更で書き込まれます。");
}

// Returns to the list whether or not the write succeeded, because the notice of SaveFailed tells
// the user that the entry remains there. False also means that no form was open.
bool C_ctlProofread::SaveForm() {
  if (m_Mode == kList || !m_Notes.IsOpen()) return false;
  ProofEntry e;
  e.time = m_FormTime;
  e.kind = m_Kind->currentText().trimmed().toStdString();
  if (e.kind.empty()) e.kind = Kinds().back().toStdString();
  e.note = m_Note->toPlainText().toStdString();
  e.fixed = m_Status->currentIndex() == 1;
  bool ok = false;
  // The index is checked again because the notes can change between ShowForm and the save; if it
  // no longer fits, the form is added as a new entry.
  if (m_Mode == kEdit && m_FormIndex >= 0 && size_t(m_FormIndex) < m_Notes.Entries().size()) {
    // The range-changed mark survives edits while the entry is open and goes when it is saved as
    // fixed.
    e.rangeChanged = m_Notes.Entries()[size_t(m_FormIndex)].rangeChanged && !e.fixed;
    ok = m_Notes.Update(size_t(m_FormIndex), e);
  } else {
    ok = m_Notes.Add(e);
  }
  if (!ok) SaveFailed();
  SetMode(kList, true);
  return ok;
}

// Without a current item the row is -1, so an empty list gives false and posts nothing.
bool C_ctlProofread::JumpToCurrent() {
  const int row = m_List->indexOfTopLevelItem(m_List->currentItem());
  if (row < 0 || size_t(row) >= m_Notes.Entries().size()) return false;
  return m_Bridge.SendJump(m_Frame, m_WavPath, m_Notes.Entries()[size_t(row)].time);
}

void C_ctlProofread::EditCurrent() {
  const int row = m_List->indexOfTopLevelItem(m_List->currentItem());
  if (row < 0 || size_t(row) >= m_Notes.Entries().size()) return;
  // The form is filled before SetMode brings its page up, and the screen is told because the
  // change began here.
  ShowForm(kEdit, m_Notes.Entries()[size_t(row)].time, row);
  SetMode(kEdit, true);
}

void C_ctlProofread::DeleteCurrent() {
  const int row = m_List->indexOfTopLevelItem(m_List->currentItem());
  if (row < 0 || size_t(row) >= m_Notes.Entries().size()) return;
  const ProofEntry& e = m_Notes.Entries()[size_t(row)];
  // The question is built before Remove, after which the reference e must no longer be used.
  const std::string question =
      TimeText(e.time).toStdString() + " " + e.kind + "\nこの校正票を削除してもよろしいですか？";
  // Without an ask hook nothing is deleted.
  if (!m_Hooks.ask || !m_Hooks.ask(question)) return;
  if (!m_Notes.Remove(size_t(row))) SaveFailed();
  Fill();
  // Fill selects the first row; this goes back to the old position, or to the new last row:
  // deleting row 4 of 5 leaves four rows, so min(4, 3) selects row 3.
  if (m_List->topLevelItemCount() > 0)
    m_List->setCurrentItem(m_List->topLevelItem(std::min(row, m_List->topLevelItemCount() - 1)));
}

bool C_ctlProofread::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, e);
  auto* key = static_cast<QKeyEvent*>(e);
  const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
  const bool ctrl = (key->modifiers() & Qt::ControlModifier) != 0;
  // Enter needs no Ctrl test here: the screen passes plain Enter on as Ctrl+Enter, and both jump.
  if (watched == m_List) {
    if (enter) {
      JumpToCurrent();
      return true;
    }
    if (key->key() == Qt::Key_Delete) {
      DeleteCurrent();
      return true;
    }
    if (key->key() == Qt::Key_F2) {
      EditCurrent();
      return true;
    }
    return false;
  }
  // Taken before the focused widget handles it, so the note gets no line break from it.
  if (enter && ctrl && m_Mode != kList) {
    SaveForm();
    return true;
  }
  return QWidget::eventFilter(watched, e);
}

}  // namespace proofread
