/*
 * Builds a Qt dialog from a DialogTemplate and gives it an id-based surface: controls looked up by
 * integer id, command and message handlers kept in maps, data exchange through DoDataExchange, and
 * modal end codes. BuildControls converts the template's dialog units to pixels from font metrics
 * and creates one widget per control, keyed by id in m_controls. The id accessors all read that
 * map, so they find nothing before building. Create builds the controls, runs OnInitDialog and
 * focuses the first enabled tab stop. DoModal runs the dialog and returns the code given to
 * EndDialog. Button clicks reach DispatchCommand, and PostMessage queues a MessageEvent that
 * event() hands to its mapped handler.
 */
#include "platform/ui/Dialog.h"

#include "platform/ui/DataExchange.h"
#include "platform/ui/Headless.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTextCursor>
#include <QTextEdit>

namespace platform {

namespace {

// Registered once at static initialisation, giving a type number unique in the process, so event()
// can tell posted messages from Qt's own events.
const QEvent::Type kMessageEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

class MessageEvent : public QEvent {
public:
    MessageEvent(unsigned message, quintptr wParam, qintptr lParam)
        : QEvent(kMessageEvent), message(message), wParam(wParam), lParam(lParam) {}
    const unsigned message;
    const quintptr wParam;
    const qintptr lParam;
};

// Multi-line edit controls speak CR LF line ends, as the status log's texts do.
QString ToDisplayLines(const QString& text) {
    QString lines = text;
    return lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// The reverse: the widget's "a\nb" is returned as "a\r\nb".
QString FromDisplayLines(const QString& text) {
    QString lines = text;
    return lines.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
}

// A Latin dialog font's line height over its average character width (DejaVu Sans: 1.92); fonts whose
// lines are taller than kTallLinePerWidth widths are CJK fonts.
constexpr double kLatinLinePerWidth = 1.92;
// Threshold: with an average width of 7 px and a 15 px line, 15 > 14.7 counts as tall, and the
// height unit becomes 7 × 1.92 = 13.44 px.
constexpr double kTallLinePerWidth = 2.1;

// Creates one widget for the control's kind, parented to the dialog so that Qt deletes it with the
// dialog.
QWidget* MakeControl(const ControlTemplate& control, QWidget* parent) {
    const QString text = QString::fromUtf16(control.text);
    const unsigned style = control.style;
    switch (control.kind) {
    case ControlKind::Static: {
        auto* label = new QLabel(text, parent);
        label->setTextFormat(Qt::PlainText); // a name from the server is text, never markup
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setWordWrap(true);
        return label;
    }
    case ControlKind::Edit: {
        // CS_MULTILINE picks a QPlainTextEdit; CS_AUTOHSCROLL there means lines are never wrapped.
        if (style & CS_MULTILINE) {
            auto* edit = new QPlainTextEdit(parent);
            edit->setVerticalScrollBarPolicy((style & CS_VSCROLL) ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded);
            edit->setLineWrapMode((style & CS_AUTOHSCROLL) ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
            edit->setReadOnly(style & CS_READONLY);
            edit->setTabChangesFocus(true); // Tab moves on, as in every dialog; Ctrl+Tab types one
            return edit;
        }
        auto* edit = new QLineEdit(parent);
        edit->setEchoMode((style & CS_PASSWORD) ? QLineEdit::Password : QLineEdit::Normal);
        edit->setReadOnly(style & CS_READONLY);
        edit->setFrame(style & CS_BORDER);
        // Without CS_TABSTOP the edit takes focus only on a click. BuildControls applies the same
        // rule to every control.
        if (!(style & CS_TABSTOP))
            edit->setFocusPolicy(Qt::ClickFocus);
        return edit;
    }
    case ControlKind::PushButton:
    case ControlKind::DefPushButton: {
        auto* button = new QPushButton(text, parent);
        // Only DefPushButton becomes the default button, the one QDialog triggers on Enter.
        button->setDefault(control.kind == ControlKind::DefPushButton);
        return button;
    }
    case ControlKind::CheckBox:
        return new QCheckBox(text, parent);
    case ControlKind::RadioButton: {
        auto* radio = new QRadioButton(text, parent);
        radio->setAutoExclusive(false); // exclusivity comes from the template's groups
        return radio;
    }
    case ControlKind::GroupBox:
        return new QGroupBox(text, parent);
    case ControlKind::ProgressBar: {
        auto* bar = new QProgressBar(parent);
        bar->setTextVisible(false);
        // A fixed 0 to 100 range, so callers set percentages.
        bar->setRange(0, 100);
        bar->setValue(0);
        return bar;
    }
    case ControlKind::RichEdit: {
        auto* edit = new QTextEdit(parent);
        edit->setVerticalScrollBarPolicy((style & CS_VSCROLL) ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded);
        edit->setTabChangesFocus(true);
        return edit;
    }
    }
    return nullptr;
}

} // namespace

// Only DS_SYSMENU adds the system menu and close button. Controls are not built here but in
// Create, through BuildControls.
CDialog::CDialog(const DialogTemplate& dialogTemplate, QWidget* parent) : QDialog(parent), m_template(dialogTemplate) {
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (m_template.style & DS_SYSMENU)
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    setWindowFlags(flags);
    setWindowTitle(QString::fromUtf16(m_template.caption));
}

CDialog::~CDialog() = default;

// Runs once: m_built turns later calls from Create into no-ops.
void CDialog::BuildControls() {
    if (m_built)
        return;
    m_built = true;

    QFont dialogFont = QApplication::font();
    dialogFont.setPointSize(m_template.pointSize);
    setFont(dialogFont);

    // Dialog units: a quarter of the average character width, an eighth of the character height. A CJK
    // font's line (Noto Sans CJK: 1.45 em) is far taller than a Latin font's for letters of the same
    // width: its dialog units take a Latin font's proportion, so that both languages get the same
    // layout, and a line of text that needs more room than its control gets it (below).
    const QFontMetrics metrics(dialogFont);
    // Average character width over the 52 letters. With 8 px, a template width of 200 units gives
    // qRound(200 × 8 / 4) = 400 px.
    const double baseX =
        metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 52.0;
    const bool tallLines = metrics.height() > baseX * kTallLinePerWidth;
    const double baseY = tallLines ? baseX * kLatinLinePerWidth : metrics.height();
    auto toPixelsX = [&](int units) { return qRound(units * baseX / 4.0); };
    auto toPixelsY = [&](int units) { return qRound(units * baseY / 8.0); };

    // With a 16 px height unit, 100 vertical units give 200 px.
    setFixedSize(toPixelsX(m_template.cx), toPixelsY(m_template.cy));

    QButtonGroup* radioGroup = nullptr;
    for (const ControlTemplate& control : m_template.controls) {
        QWidget* widget = MakeControl(control, this);
        widget->setGeometry(toPixelsX(control.x), toPixelsY(control.y), toPixelsX(control.cx), toPixelsY(control.cy));
        const bool oneLine = control.kind == ControlKind::Static || control.kind == ControlKind::CheckBox ||
                             control.kind == ControlKind::RadioButton;
        // Only one-line kinds grow, only in height, and only with tall lines, where their scaled
        // height can be shorter than one line of text.
        if (tallLines && oneLine && widget->height() < metrics.height())
            widget->resize(widget->width(), metrics.height()); // the glyphs whole, the layout unchanged
        widget->setObjectName(QString::number(control.id));
        // A later control with the same id replaces the earlier one in the map.
        m_controls.insert(control.id, widget);
        // Tab stops only where the template gives them (radio groups: below).
        if (widget->focusPolicy() != Qt::NoFocus && !(control.style & CS_TABSTOP))
            widget->setFocusPolicy(Qt::ClickFocus);

        // A new button group starts at the first radio button and at every radio with CS_GROUP,
        // and is keyed by that radio's id. A non-radio control with CS_GROUP ends the group. For
        // radios 10 (group), 11, 12, a group-styled checkbox 20 and radio 30, the groups are {10,
        // 11, 12} keyed 10 and {30} keyed 30.
        if (control.kind == ControlKind::RadioButton) {
            if (radioGroup == nullptr || (control.style & CS_GROUP)) {
                radioGroup = new QButtonGroup(this);
                m_radioGroups.insert(control.id, radioGroup);
                // A toggle moves the group's tab stop to the newly checked button.
                QObject::connect(radioGroup, &QButtonGroup::buttonToggled, this,
                                 [this, radioGroup] { UpdateRadioTabStop(radioGroup); });
            }
            radioGroup->addButton(static_cast<QAbstractButton*>(widget));
            widget->installEventFilter(this); // arrow keys move within the group
        } else if (control.style & CS_GROUP) {
            radioGroup = nullptr;
        }
        // Every push button, check box and radio button sends its id to DispatchCommand when
        // clicked; group boxes are not buttons.
        if (auto* button = qobject_cast<QAbstractButton*>(widget))
            QObject::connect(button, &QAbstractButton::clicked, this, [this, id = control.id] { DispatchCommand(id); });
    }
    // Runs after every control exists; it overrides the click-only focus set above for each
    // group's one stop.
    for (QButtonGroup* group : std::as_const(m_radioGroups))
        UpdateRadioTabStop(group);
}

// A radio group is one Tab stop, at its checked button (the first when none is): Tab enters the group
// where the user's choice is.
void CDialog::UpdateRadioTabStop(QButtonGroup* group) {
    // The checked button, else the first button, else none for an empty group.
    const QList<QAbstractButton*> buttons = group->buttons();
    QAbstractButton* stop = group->checkedButton() != nullptr ? group->checkedButton()
                            : buttons.isEmpty()               ? nullptr
                                                              : buttons.front();
    for (QAbstractButton* button : buttons)
        button->setFocusPolicy(button == stop ? Qt::StrongFocus : Qt::ClickFocus);
}

// Up/Left and Down/Right move to the previous or next button of a radio group, round, and choose it,
// as a click would.
bool CDialog::eventFilter(QObject* watched, QEvent* event) {
    auto* radio = qobject_cast<QRadioButton*>(watched);
    // Only key presses on radio buttons are handled; all other events go to QDialog.
    if (radio == nullptr || event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    const int step = key == Qt::Key_Down || key == Qt::Key_Right ? 1
                     : key == Qt::Key_Up || key == Qt::Key_Left  ? -1
                                                                 : 0;
    QButtonGroup* group = radio->group();
    if (step == 0 || group == nullptr)
        return QDialog::eventFilter(watched, event);
    const QList<QAbstractButton*> buttons = group->buttons();
    QList<QAbstractButton*> enabled;
    for (QAbstractButton* button : buttons) {
        if (button->isEnabled())
            enabled.append(button);
    }
    // A disabled focused radio, or fewer than two enabled buttons, swallows the key without
    // moving.
    const qsizetype at = enabled.indexOf(radio);
    if (at < 0 || enabled.size() < 2)
        return true;
    // Adding the size keeps the operand non-negative, since % in C++ keeps a negative sign. With 3
    // buttons, 0 and step -1 gives 2, and 2 and step +1 gives 0.
    QAbstractButton* next = enabled[(at + step + enabled.size()) % enabled.size()];
    next->setFocus(Qt::TabFocusReason);
    // click() checks the button and emits clicked, so DispatchCommand and the tab-stop update run
    // as for a mouse click.
    next->click();
    return true;
}

// The first enabled control in template order with CS_TABSTOP gets focus, but only when
// OnInitDialog returns true.
bool CDialog::Create() {
    BuildControls();
    if (OnInitDialog()) {
        for (const ControlTemplate& control : m_template.controls) {
            QWidget* widget = GetDlgItem(control.id);
            if ((control.style & CS_TABSTOP) && widget->isEnabled()) {
                widget->setFocus();
                break;
            }
        }
    }
    return true;
}

// Headless without m_runsWhenHeadless, the dialog is not even built, and the result is IDCANCEL.
int CDialog::DoModal() {
    if (IsHeadless() && !m_runsWhenHeadless)
        return IDCANCEL;
    Create();
    // When OnInitDialog already called EndDialog, exec is skipped; the recorded result is returned
    // as it is.
    if (!m_ended)
        exec();
    return m_endResult;
}

// The result is recorded before done(), so DoModal returns it even when exec never ran.
void CDialog::EndDialog(int result) {
    m_ended = true;
    m_endResult = result;
    QDialog::done(result);
}

// By default fills the controls from the members.
bool CDialog::OnInitDialog() {
    UpdateData(false);
    return true;
}

void CDialog::DoDataExchange(CDataExchange&) {
}

// Members are saved from the controls before the dialog ends with IDOK.
void CDialog::OnOK() {
    if (UpdateData(true))
        EndDialog(IDOK);
}

void CDialog::OnCancel() {
    EndDialog(IDCANCEL);
}

// Subclasses do the work in DoDataExchange; the base version exchanges nothing. As shown, the
// result is always true.
bool CDialog::UpdateData(bool saveAndValidate) {
    CDataExchange dx(*this, saveAndValidate);
    DoDataExchange(dx);
    return true;
}

// A second handler for the same id replaces the first.
void CDialog::MapCommand(int id, std::function<void()> handler) {
    m_commands.insert(id, std::move(handler));
}

void CDialog::MapMessage(unsigned message, std::function<long(quintptr, qintptr)> handler) {
    m_messages.insert(message, std::move(handler));
}

// A mapped handler takes precedence: mapping IDOK replaces OnOK. Unmapped ids other than IDOK and
// IDCANCEL are ignored.
void CDialog::DispatchCommand(int id) {
    if (auto handler = m_commands.find(id); handler != m_commands.end())
        (*handler)();
    else if (id == IDOK)
        OnOK();
    else if (id == IDCANCEL)
        OnCancel();
}

// Goes through click(), so the clicked signal and DispatchCommand run as for a user's click.
void CDialog::ClickButton(int id) {
    if (auto* button = qobject_cast<QAbstractButton*>(GetDlgItem(id)))
        button->click();
}

// Null for an unknown id, or before BuildControls has run.
QWidget* CDialog::GetDlgItem(int id) const {
    return m_controls.value(id, nullptr);
}

QProgressBar* CDialog::ProgressBar(int id) const {
    return qobject_cast<QProgressBar*>(GetDlgItem(id));
}

// Multi-line edits return CR LF line ends. A control of no listed kind, or a missing one, gives an
// empty string.
QString CDialog::GetDlgItemText(int id) const {
    QWidget* widget = GetDlgItem(id);
    if (auto* edit = qobject_cast<QLineEdit*>(widget))
        return edit->text();
    if (auto* edit = qobject_cast<QPlainTextEdit*>(widget))
        return FromDisplayLines(edit->toPlainText());
    if (auto* edit = qobject_cast<QTextEdit*>(widget))
        return FromDisplayLines(edit->toPlainText());
    if (auto* label = qobject_cast<QLabel*>(widget))
        return label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        return button->text();
    if (auto* group = qobject_cast<QGroupBox*>(widget))
        return group->title();
    return {};
}

// The comparison uses GetDlgItemText's CR LF form, so a control showing "a\nb" is left alone when
// given "a\r\nb".
void CDialog::SetDlgItemText(int id, const QString& text) {
    // Like the framework, an unchanged text is not set again: no flicker, the caret and scroll stay.
    if (GetDlgItemText(id) == text)
        return;
    QWidget* widget = GetDlgItem(id);
    if (auto* edit = qobject_cast<QLineEdit*>(widget))
        edit->setText(text);
    else if (auto* edit = qobject_cast<QPlainTextEdit*>(widget))
        edit->setPlainText(ToDisplayLines(text));
    else if (auto* edit = qobject_cast<QTextEdit*>(widget))
        edit->setPlainText(ToDisplayLines(text));
    else if (auto* label = qobject_cast<QLabel*>(widget))
        label->setText(text);
    else if (auto* button = qobject_cast<QAbstractButton*>(widget))
        button->setText(text);
    else if (auto* group = qobject_cast<QGroupBox*>(widget))
        group->setTitle(text);
}

// Only multi-line plain edits accept appended text. A separate cursor at the document end is used,
// so the user's caret and selection stay where they are.
void CDialog::AppendDlgItemText(int id, const QString& text) {
    auto* edit = qobject_cast<QPlainTextEdit*>(GetDlgItem(id));
    if (edit == nullptr)
        return;
    QTextCursor end(edit->document());
    end.movePosition(QTextCursor::End);
    end.insertText(ToDisplayLines(text));
}

void CDialog::EnableControl(int id, bool enable) {
    if (QWidget* widget = GetDlgItem(id))
        widget->setEnabled(enable);
}

void CDialog::ShowControl(int id, bool show) {
    if (QWidget* widget = GetDlgItem(id))
        widget->setVisible(show);
}

void CDialog::SetFocusTo(int id) {
    if (QWidget* widget = GetDlgItem(id))
        widget->setFocus();
}

// Ids are returned in template order. Only the id of a group's first radio finds it: in the
// example above, RadioGroup(11) is empty.
std::vector<int> CDialog::RadioGroup(int firstId) const {
    std::vector<int> ids;
    QButtonGroup* group = m_radioGroups.value(firstId, nullptr);
    if (group == nullptr)
        return ids;
    for (const ControlTemplate& control : m_template.controls) {
        if (control.kind == ControlKind::RadioButton && group->buttons().contains(GetDlgItem(control.id)))
            ids.push_back(control.id);
    }
    return ids;
}

// -1 when no button is checked or the group is unknown.
int CDialog::CheckedRadioIndex(int firstId) const {
    const std::vector<int> ids = RadioGroup(firstId);
    for (size_t i = 0; i < ids.size(); ++i) {
        if (static_cast<QAbstractButton*>(GetDlgItem(ids[i]))->isChecked())
            return static_cast<int>(i);
    }
    return -1;
}

// An index outside the group, such as -1, unchecks every button. Exclusivity is restored
// afterwards, so clicks again keep one checked.
void CDialog::CheckRadioIndex(int firstId, int index) {
    QButtonGroup* group = m_radioGroups.value(firstId, nullptr);
    if (group == nullptr)
        return;
    const std::vector<int> ids = RadioGroup(firstId);
    group->setExclusive(false); // an exclusive group cannot be left with nothing checked
    for (size_t i = 0; i < ids.size(); ++i)
        static_cast<QAbstractButton*>(GetDlgItem(ids[i]))->setChecked(static_cast<int>(i) == index);
    group->setExclusive(true);
}

// Queued instead of handled now. QCoreApplication::postEvent takes ownership of the event and
// delivers it later from the dialog's event loop.
void CDialog::PostMessage(unsigned message, quintptr wParam, qintptr lParam) {
    QCoreApplication::postEvent(this, new MessageEvent(message, wParam, lParam));
}

// Every message event is consumed, mapped or not; the handler's long result is discarded.
bool CDialog::event(QEvent* event) {
    if (event->type() == kMessageEvent) {
        const auto* message = static_cast<MessageEvent*>(event);
        if (auto handler = m_messages.find(message->message); handler != m_messages.end())
            (*handler)(message->wParam, message->lParam);
        return true;
    }
    return QDialog::event(event);
}

// Escape and any other QDialog rejection reach OnCancel, so overrides of OnCancel see them.
void CDialog::reject() {
    OnCancel();
}

// Before EndDialog, a close from the title bar is refused and OnCancel decides; after it, the
// close goes through.
void CDialog::closeEvent(QCloseEvent* event) {
    if (m_ended) {
        event->accept();
        return;
    }
    event->ignore();
    OnCancel();
}

} // namespace platform
