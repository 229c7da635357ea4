/*
 * Runs the help window: registers a help file, shows its topics and answers the buttons, keys,
 * mouse and scroll bars. Registering keeps the file open and its index in memory; a topic's text
 * is read when it is asked for, and HelpShowPage then paints from the lines held in state_. Keys
 * and wheel just move the scroll bars, whose Change handlers draw the page, and drawing sets the
 * bars in turn, so settingBars_ mutes those handlers while code sets the bars. Options need a
 * registered file, whereas showing a topic or searching first reopens the last good file if it has
 * been closed.
 */
#include "help/help_viewer.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <new>

#include "forms/application.h"
#include "help/file/help_links.h"
#include "platform/files.h"
#include "platform/program_exit.h"

namespace tallimo::help {
namespace {

constexpr const char* kTitle = "Help";
constexpr std::uint8_t kCtrlHome = 119;
constexpr std::uint8_t kEnter = 13;
constexpr std::uint8_t kEscape = 27;

bool IsColour(int value) {
    return value >= 0 && value <= 15;
}

// Characters `width` of a line from 1-based position `left`, padded with blanks.
std::string Slice(const std::string& line, int left, int width) {
    std::string row;
    const std::size_t from = static_cast<std::size_t>(std::max(left, 1) - 1);
    if (from < line.size()) {
        row = line.substr(from, static_cast<std::size_t>(width));
    }
    // Short lines, and lines that end left of the view, are filled up with blanks, so printing the
    // row covers what stood there before.
    row.resize(static_cast<std::size_t>(std::max(width, 0)), ' ');
    return row;
}

}  // namespace

// Returns fewer bytes than asked for when the file ends first, which ReadAll relies on, and
// nullopt when a read fails. pread takes its offset as an argument, so one read does not depend on
// where another stopped.
std::optional<std::string> OpenHelpFile::Read(std::int64_t offset, std::int64_t length) const {
    std::string bytes;
    char buffer[65536];
    while (length > 0) {
        const std::size_t want =
            static_cast<std::size_t>(std::min<std::int64_t>(length, sizeof buffer));
        const ssize_t got = ::pread(descriptor_.Get(), buffer, want, static_cast<off_t>(offset));
        if (got < 0) {
            // A signal interrupted the call before it read anything, so the same range is asked
            // for again.
            if (errno == EINTR) {
                continue;
            }
            return std::nullopt;
        }
        if (got == 0) {
            break;
        }
        bytes.append(buffer, static_cast<std::size_t>(got));
        offset += got;
        length -= got;
    }
    return bytes;
}

std::optional<std::string> OpenHelpFile::ReadAll() const {
    return Read(0, INT64_MAX);
}

HelpViewer::HelpViewer(forms::Application& app) : frmHelpMain(app), app_(app) {
    FrmHelpMain& window = frmHelpMain;
    window.form.Load = [this] {
        // Resetting the controls may move the bars, and their Change handlers would draw a page
        // halfway through.
        settingBars_ = true;
        frmHelpMain.ApplyDesign();
        settingBars_ = false;
        // Fifty empty lines stand in until the first topic is loaded.
        state_.topicLines.assign(50, std::string());
        state_.longestLine = 0;
        state_.topLine = 1;
        state_.leftColumn = 1;
        SetBars(1, 1);
        frmHelpMain.form.Centre();
    };
    // The maxima are updated before the page is drawn, because top and left are cut down to them.
    // With 40 lines and a view that grows from 10 to 20 lines, the vertical maximum falls from 31
    // to 21, and a top line of 31 becomes 21.
    window.form.Resize = [this] {
        if (frmHelpMain.form.ClientHeight() > 3) {
            PlaceTextArea();
            frmHelpMain.vscHelp.LargeChange = TextHeight();
            UpdateScrollMaxima();
        }
        // A larger window may leave fewer lines to scroll.
        HelpShowPage(std::min(state_.topLine, frmHelpMain.vscHelp.Max()),
                     std::min(state_.leftColumn, frmHelpMain.hscHelp.Max()));
        FocusText();
    };
    window.form.Unload = [this](bool& cancel) {
        // Letting the unload go on drops the file but keeps helpFileName, from which
        // ReopenIfClosed can register it again. Otherwise the unload is cancelled and the window
        // is merely hidden, with its file and topic kept.
        if (state_.helpClosing || state_.closeOnUnload) {
            state_.file.reset();
            return;
        }
        cancel = true;
        frmHelpMain.form.Hide();
    };
    for (forms::CommandButton& button : window.cmdButtonBar) {
        const int index = button.Index;
        button.Click = [this, index] { ButtonClicked(index); };
    }
    window.pctBackground.KeyPress = [this](KeyEvent& key) { KeyPressed(key); };
    window.pctBackground.KeyUp = [this](const KeyEvent& key) { KeyReleased(key); };
    window.pctBackground.MouseUp = [this](const forms::MouseArgs& mouse) { MouseReleased(mouse); };
    // A notch of the wheel over the text or its bars scrolls a line (or a column).
    auto scrollDown = [this](int notch) {
        // SetValue keeps the value within the bar's limits and raises Change when it really
        // changes, so a notch past the end draws nothing.
        frmHelpMain.vscHelp.SetValue(frmHelpMain.vscHelp.Value() + notch);
    };
    window.pctBackground.MouseWheel = scrollDown;
    window.vscHelp.MouseWheel = scrollDown;
    window.hscHelp.MouseWheel = [this](int notch) {
        frmHelpMain.hscHelp.SetValue(frmHelpMain.hscHelp.Value() + notch);
    };
    window.vscHelp.Change = [this] {
        // The page follows the bar here, whether a key, the wheel or the mouse moved it. Without
        // the check, SetBars would start a second drawing from inside HelpShowPage.
        if (!settingBars_) {
            HelpShowPage(frmHelpMain.vscHelp.Value(), state_.leftColumn);
            FocusText();
        }
    };
    window.hscHelp.Change = [this] {
        if (!settingBars_) {
            HelpShowPage(state_.topLine, frmHelpMain.hscHelp.Value());
            FocusText();
        }
    };
}

void HelpViewer::Message(const std::string& text) {
    app_.MsgBox(text, kTitle);
}

void HelpViewer::HelpStart(const std::string& dataDirectory) {
    app_.MinimizedBackColor = 5;
    app_.DesktopBackColor = 1;
    app_.AccessKeyColor = 4;
    if (!HelpRegister(FindDataFile(dataDirectory, kHelpFileName))) {
        return;
    }
    // This has to follow a successful registration, since HelpSetOptions refuses to work without a
    // file. The flag makes closing the window drop the file instead of hiding the window.
    HelpSetOptions(3, 0, 7, 0, 7, 11, kCloseOnUnload);
    HelpShowTopic("Contents");
}

bool HelpViewer::HelpRegister(const std::string& fileName) {
    try {
        // Memory can run out at several points in there; the handler below then drops both index
        // and file, so that no half-registered state remains.
        return RegisterFile(fileName);
    } catch (const std::bad_alloc&) {
        state_.topicIndex.clear();
        state_.file.reset();
        Message("Insufficient memory to display Help.");
        HelpClose();
        return false;
    }
}

bool HelpViewer::RegisterFile(const std::string& fileName) {
    // Bar height, link colour and dialog colours start afresh, so what an earlier HelpSetOptions
    // call chose for them is lost.
    state_.buttonBarHeight = 3;
    state_.linkColor = app_.AccessKeyColor;
    state_.dialogBackColor = 7;
    state_.dialogForeColor = 0;
    // The earlier file never stays open, however often the viewer is opened.
    state_.file.reset();
    state_.topicIndex.clear();

    const int descriptor = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
    // The file stays in a local until its index proves good; on the early returns below, state_ is
    // left without a file.
    std::optional<OpenHelpFile> file;
    std::optional<std::string> bytes;
    if (descriptor >= 0) {
        file.emplace(descriptor);
        bytes = file->ReadAll();
    }
    // A failed open and a failed read both leave bytes unset. An empty file gives an empty string
    // instead, so it gets past this check and is turned down below for having no topics.
    if (!bytes) {
        Message("Help file " + fileName + " not found.");
        HelpClose();
        return false;
    }
    std::vector<TopicEntry> index = IndexHelpFile(*bytes);
    if (index.empty()) {
        Message(fileName + " is not a valid Help file.");
        return false;
    }
    state_.file = std::move(file);
    state_.topicIndex = std::move(index);
    state_.helpHistory.clear();
    state_.helpHistory.reserve(kHistorySize);
    // Loading comes before the buttons are enabled, because the Load handler puts the controls
    // back to their design values.
    forms::Load(frmHelpMain.form);
    frmHelpMain.cmdButtonBar[kContents].Enabled = true;
    frmHelpMain.cmdButtonBar[kSearch].Enabled = true;
    // Recorded on success alone, so ReopenIfClosed has a name that once worked. That method passes
    // helpFileName itself as fileName, so helpFileName must not be cleared earlier in this method.
    state_.helpFileName = fileName;
    return true;
}

void HelpViewer::HelpSetOptions(int textBackColor, int textForeColor, int dialogBackColor,
                                int dialogForeColor, int windowBackColor, int linkColor,
                                int helpFlags) {
    if (!state_.file) {
        Message(
            "You must call the HelpRegister procedure before calling HelpSetOptions.  Proposed "
            "settings ignored.");
        return;
    }
    FrmHelpMain& window = frmHelpMain;
    // A value outside 0 to 15 leaves that colour as it is, so a caller can pass -1 for the colours
    // it does not want to change.
    if (IsColour(textBackColor)) {
        state_.textBackColor = textBackColor;
        window.pctBackground.BackColor = textBackColor;
    }
    if (IsColour(textForeColor)) {
        state_.textForeColor = textForeColor;
        window.pctBackground.ForeColor = textForeColor;
    }
    if (IsColour(linkColor)) {
        state_.linkColor = linkColor;
    }
    if (IsColour(dialogBackColor)) {
        state_.dialogBackColor = dialogBackColor;
    }
    if (IsColour(dialogForeColor)) {
        state_.dialogForeColor = dialogForeColor;
    }
    if (IsColour(windowBackColor)) {
        window.form.BackColor = windowBackColor;
        for (forms::CommandButton& button : window.cmdButtonBar) {
            button.BackColor = windowBackColor;
        }
    }
    int shown = 0;
    for (int i = 0; i < kButtonCount; ++i) {
        forms::CommandButton& button = window.cmdButtonBar[static_cast<std::size_t>(i)];
        // The hide flags are taken as consecutive bits in the order of ButtonIndex: Back, with
        // index 2, is tested by kHideContents << 2.
        const bool hidden = (helpFlags & (kHideContents << i)) != 0;
        button.Visible = !hidden;
        if (!hidden) {
            // Visible buttons close up to the left, ten columns apart. With just Search hidden,
            // Contents is at 0, Back at 10 and History at 20.
            button.Left = 10 * shown;
            ++shown;
        }
    }
    state_.buttonBarHeight = shown > 0 ? 3 : 0;
    state_.closeOnUnload = (helpFlags & kCloseOnUnload) != 0;
    // The text area follows the bar at once, not only at the next resize.
    PlaceTextArea();
}

void HelpViewer::HelpShowTopic(const std::string& name) {
    if (name.empty()) {
        Message("A Help topic must be supplied");
        return;
    }
    if (!ReopenIfClosed("You must call the HelpRegister procedure before calling HelpShowTopic.")) {
        return;
    }
    // Looked up after the reopening above, since registering builds a new index.
    const int found = FindTopic(state_.topicIndex, name);
    if (found < 0) {
        Message("Help topic '" + name + "' not found.");
        return;
    }
    const TopicEntry entry = state_.topicIndex[static_cast<std::size_t>(found)];
    try {
        // start is 1-based, the file offset 0-based.
        const std::optional<std::string> bytes = state_.file->Read(entry.start - 1, entry.length);
        if (!bytes) {
            Message("Help file " + state_.helpFileName + " could not be read.");
            return;
        }
        // Lines and longest length are worked out in locals first, so a failed read leaves the
        // topic on show untouched. The length is measured after tab expansion, in the columns that
        // the horizontal bar counts.
        std::vector<std::string> lines = ReadTopicLines(*bytes, entry.lineCount);
        int longest = 0;
        for (const std::string& line : lines) {
            longest = std::max(longest, static_cast<int>(line.size()));
        }
        state_.topicLines = std::move(lines);
        state_.longestLine = longest;
    } catch (const std::bad_alloc&) {
        Message("Insufficient memory to display Help.");
        HelpClose();
        return;
    }
    ShowLoadedTopic(name, entry.name);
}

bool HelpViewer::ReopenIfClosed(const char* message) {
    if (state_.file) {
        return true;
    }
    // A failed registration has shown its own message by now; the caller's message follows it.
    if (state_.helpFileName.empty() || !HelpRegister(state_.helpFileName)) {
        Message(message);
        return false;
    }
    return true;
}

void HelpViewer::ShowLoadedTopic(const std::string& requested, const std::string& indexName) {
    FrmHelpMain& window = frmHelpMain;
    // Muted until the bars fit the new topic, so the page is drawn once, by the HelpShowPage call
    // below.
    settingBars_ = true;
    window.hscHelp.SetValue(1);
    window.hscHelp.SetMin(1);
    window.vscHelp.SetMin(1);
    UpdateScrollMaxima();
    window.vscHelp.SetValue(1);
    settingBars_ = false;
    window.form.Caption = "Help: " + requested;
    if (window.form.ClientHeight() > 3) {
        window.vscHelp.LargeChange = TextHeight();
    }
    std::vector<std::string>& history = state_.helpHistory;
    // The list is kept to kHistorySize names by dropping the oldest. It holds names as the index
    // spells them, while the caption shows the name as requested.
    if (static_cast<int>(history.size()) == kHistorySize) {
        history.erase(history.begin());
    }
    history.push_back(indexName);
    const int count = static_cast<int>(history.size());
    // The topic on show is the newest entry, so going back needs a second one.
    window.cmdButtonBar[kBack].Enabled = count >= 2;
    window.cmdButtonBar[kHistory].Enabled = count >= 3;
    if (window.form.State() == forms::WindowState::Minimized) {
        window.form.SetWindowState(forms::WindowState::Normal);
    }
    // Enter passes selectedLink.text itself as the requested name, so the selection may be cleared
    // only after the caption has been built from it.
    state_.selectedLink = SelectedLink{};
    HelpShowPage(1, 1);
    // Opened again after Quit, the window would otherwise keep the focus on that button.
    FocusText();
}

void HelpViewer::PlaceTextArea() {
    forms::Form& form = frmHelpMain.form;
    if (form.ClientHeight() <= 3) {
        return;
    }
    forms::PictureBox& area = frmHelpMain.pctBackground;
    area.Top = state_.buttonBarHeight;
    area.Left = 0;
    area.Width = form.ClientWidth();
    area.Height = form.ClientHeight() - state_.buttonBarHeight;
}

void HelpViewer::UpdateScrollMaxima() {
    // The flag is put back to what it was, not to false: ShowLoadedTopic calls this with the bars
    // muted and goes on setting them afterwards.
    const bool quiet = settingBars_;
    settingBars_ = true;
    // The last top line is the one that puts the final line at the bottom: 40 lines in a height of
    // 15 give 40 - 15 + 1 = 26. A topic that fits gives 1, so its bar cannot move.
    frmHelpMain.hscHelp.SetMax(std::max(state_.longestLine - TextWidth() + 1, 1));
    frmHelpMain.vscHelp.SetMax(
        std::max(static_cast<int>(state_.topicLines.size()) - TextHeight() + 1, 1));
    settingBars_ = quiet;
}

void HelpViewer::SetBars(int top, int left) {
    const bool quiet = settingBars_;
    settingBars_ = true;
    frmHelpMain.vscHelp.SetValue(top);
    frmHelpMain.hscHelp.SetValue(left);
    settingBars_ = quiet;
}

void HelpViewer::HelpShowPage(int top, int left) {
    const std::vector<std::string>& lines = state_.topicLines;
    const int count = static_cast<int>(lines.size());
    // An empty topic still gets a blank page, so the window never shows the one before.
    if (count > 0 && count < top) {
        // A top line past the end of the text leaves the page, the bars and the stored position as
        // they are.
        return;
    }
    forms::PictureBox& area = frmHelpMain.pctBackground;
    const int height = area.InnerHeight();
    const int width = area.InnerWidth();
    // Rows past the last line are printed as blanks, which wipes out a longer topic shown before.
    for (int row = 0; row < height; ++row) {
        const int line = top + row;
        area.PrintAt(row, 0,
                     line >= 1 && line <= count
                         ? Slice(lines[static_cast<std::size_t>(line - 1)], left, width)
                         : std::string(static_cast<std::size_t>(width), ' '));
    }
    state_.topLine = top;
    state_.leftColumn = left;

    const SelectedLink& link = state_.selectedLink;
    if (link.line > 0 && link.line >= top && link.line < top + height) {
        const int length = static_cast<int>(link.text.size());
        const int saved = area.ForeColor;
        area.ForeColor = state_.linkColor;
        if (link.column >= left && link.column <= left + width) {
            area.PrintAt(link.line - top, link.column - left, link.text);
        } else if (link.column < left && link.column + length - 1 >= left) {
            // The link begins left of the view but reaches into it, so the hidden characters are
            // cut off: from column 5 with left at 8, the first 3 go.
            area.PrintAt(link.line - top, 0,
                         link.text.substr(static_cast<std::size_t>(left - link.column)));
        }
        area.ForeColor = saved;
    }
    // Callers such as SelectLink pass a position that the bars do not have yet; here the bars
    // catch up without drawing again.
    SetBars(top, left);
    // This is also how a hidden window comes back when a topic is shown.
    frmHelpMain.form.Show();
}

void HelpViewer::HelpClose() {
    // Set before Unload, because the Unload handler reads it and could otherwise cancel and just
    // hide the window.
    state_.helpClosing = true;
    app_.AccessKeyColor = 15;
    forms::Unload(frmHelpMain.form);
}

void HelpViewer::FocusText() {
    frmHelpMain.pctBackground.SetFocus();
}

void HelpViewer::Quit() {
    frmHelpMain.form.Hide();
    // An unset QuitEndsProgram counts as no. The window is then just hidden with its file still
    // open, so a later HelpShowTopic needs no new registration.
    if (QuitEndsProgram && QuitEndsProgram()) {
        throw ProgramExit{};
    }
    app_.AccessKeyColor = 15;
}

void HelpViewer::ButtonClicked(int index) {
    switch (index) {
        case kContents:
            FocusText();
            HelpShowTopic("Contents");
            return;
        case kSearch:
            HelpSearch();
            return;
        case kBack: {
            std::vector<std::string>& history = state_.helpHistory;
            if (history.size() < 2) {
                return;
            }
            // The previous topic comes back as the newest entry.
            const std::string previous = history[history.size() - 2];
            // Both the current and the previous name go, because HelpShowTopic adds the previous
            // one again: A, B, C becomes A, then A, B. The name was copied above, since resize
            // destroys the entry.
            history.resize(history.size() - 2);
            FocusText();
            HelpShowTopic(previous);
            return;
        }
        case kHistory:
            ShowHistory();
            return;
        case kCopy:
            ShowCopy();
            return;
        case kQuit:
            Quit();
            return;
        default:
            return;
    }
}

void HelpViewer::KeyPressed(KeyEvent& key) {
    auto press = [this](int index) {
        frmHelpMain.cmdButtonBar[static_cast<std::size_t>(index)].Press();
    };
    switch (key.ascii) {
        case kEnter:
            if (state_.selectedLink.line > 0) {
                HelpShowTopic(state_.selectedLink.text);
            }
            return;
        case kEscape:
            if (QuitEndsProgram && QuitEndsProgram()) {
                frmHelpMain.form.Hide();
                throw ProgramExit{};
            }
            // Unlike the Quit button, Escape unloads the form, which drops the file too.
            HelpClose();
            return;
        case 'C':
        case 'c':
            press(kContents);
            return;
        case 'S':
        case 's':
            press(kSearch);
            return;
        case 'B':
        case 'b':
            press(kBack);
            return;
        case 'T':
        case 't':
            press(kHistory);
            return;
        case 'P':
        case 'p':
            press(kCopy);
            return;
        default:
            return;
    }
}

void HelpViewer::KeyReleased(const KeyEvent& key) {
    forms::ScrollBarBase& across = frmHelpMain.hscHelp;
    forms::ScrollBarBase& down = frmHelpMain.vscHelp;
    // A Tab code of 0 counts as Shift+Tab even without a shift bit. Tab with Ctrl or Alt does not
    // select a link.
    if (key.scan == scan::kTab && (key.ascii == 9 || key.ascii == 0) &&
        (key.shift & (kShiftCtrl | kShiftAlt)) == 0) {
        const bool backward = key.ascii == 0 || (key.shift & (kShiftLeft | kShiftRight)) != 0;
        SelectLink(!backward);
        return;
    }
    if (key.ascii != 0) {
        return;
    }
    // Home and End work sideways on their own, and up and down with Ctrl.
    const bool ctrl = (key.shift & kShiftCtrl) != 0;
    switch (key.scan) {
        case scan::kRight:
            if (across.Value() < across.Max()) {
                across.SetValue(across.Value() + 1);
            }
            return;
        case scan::kLeft:
            if (across.Value() > 1) {
                across.SetValue(across.Value() - 1);
            }
            return;
        case scan::kDown:
            if (down.Value() < down.Max()) {
                down.SetValue(down.Value() + 1);
            }
            return;
        case scan::kUp:
            if (down.Value() > 1) {
                down.SetValue(down.Value() - 1);
            }
            return;
        case scan::kHome:
            (ctrl ? down : across).SetValue(1);
            return;
        case kCtrlHome:
            down.SetValue(1);
            return;
        case scan::kEnd:
            (ctrl ? down : across).SetValue((ctrl ? down : across).Max());
            return;
        case scan::kCtrlEnd:
            down.SetValue(down.Max());
            return;
        case scan::kPageUp:
            down.SetValue(std::max(down.Value() - down.LargeChange, 1));
            return;
        case scan::kPageDown:
            down.SetValue(std::min(down.Value() + down.LargeChange, down.Max()));
            return;
        default:
            return;
    }
}

void HelpViewer::SelectLink(bool forward) {
    const std::vector<std::string>& lines = state_.topicLines;
    std::optional<TextPosition> selected;
    if (state_.selectedLink.line > 0) {
        selected = TextPosition{state_.selectedLink.line, state_.selectedLink.column};
    }
    const std::optional<TextPosition> start =
        forward ? NextLinkStart(lines, selected) : PreviousLinkStart(lines, selected);
    if (!start) {
        return;
    }
    const std::optional<std::string> text = LinkTextAt(lines, *start);
    // The former selection stays when the marker found has no end marker after it.
    if (!text) {
        Message("No topic end marker found.");
        return;
    }
    const TextPosition link{start->line, start->column + 1};
    const TextPosition view = ScrollToLink(link, static_cast<int>(text->size()), state_.topLine,
                                           state_.leftColumn, TextHeight(), TextWidth());
    // Stored before the page is drawn, because HelpShowPage takes the highlighted link from
    // state_.
    state_.selectedLink = SelectedLink{*text, link.line, link.column};
    HelpShowPage(view.line, view.column);
}

void HelpViewer::MouseReleased(const forms::MouseArgs& mouse) {
    const int line = state_.topLine + mouse.y;
    if (line < 1 || line > static_cast<int>(state_.topicLines.size())) {
        return;
    }
    const std::optional<std::string> target = LinkAtClick(
        state_.topicLines[static_cast<std::size_t>(line - 1)], state_.leftColumn + mouse.x);
    // The target is a string of its own, so it outlives the topic lines that HelpShowTopic
    // replaces.
    if (target) {
        HelpShowTopic(*target);
    }
}

FrmHelpUtils& HelpViewer::NewDialog() {
    // The former dialog is destroyed here, so a reference from an earlier call must not be used
    // after this.
    frmHelpUtils.reset();
    frmHelpUtils.emplace(app_, state_.dialogBackColor, state_.dialogForeColor);
    return *frmHelpUtils;
}

void HelpViewer::HelpSearch() {
    if (!ReopenIfClosed("Help Search can only be used after registering a valid Help file.")) {
        return;
    }
    FrmHelpUtils& dialog = NewDialog();
    for (const TopicEntry& entry : state_.topicIndex) {
        dialog.lstSearch.AddItem(entry.name);
    }
    dialog.lstSearch.SetListIndex(0);
    dialog.form.ShowModal();
    // The choice is copied out before the form is unloaded; an empty Tag means that no topic was
    // chosen.
    const std::string chosen = dialog.form.Tag;
    forms::Unload(dialog.form);
    if (frmHelpMain.form.IsVisible()) {
        FocusText();
    }
    if (!chosen.empty()) {
        HelpShowTopic(chosen);
    }
}

void HelpViewer::ShowHistory() {
    FrmHelpUtils& dialog = NewDialog();
    const std::vector<std::string>& history = state_.helpHistory;
    // Newest first, so entry 0 is the topic on show and the preset entry 1 is the one before it.
    for (auto it = history.rbegin(); it != history.rend(); ++it) {
        dialog.lstHistory.AddItem(*it);
    }
    dialog.form.Caption = "History";
    dialog.lstHistory.SetListIndex(1);
    dialog.lstHistory.Visible = true;
    dialog.lstSearch.Visible = false;
    dialog.form.ShowModal();
    const std::string chosen = dialog.form.Tag;
    forms::Unload(dialog.form);
    FocusText();
    if (!chosen.empty()) {
        HelpShowTopic(chosen);
    }
}

void HelpViewer::ShowCopy() {
    FrmHelpUtils& dialog = NewDialog();
    dialog.PrepareCopy();
    const forms::CellRect help = frmHelpMain.form.OuterRect();
    // The place is worked out from the help window's size, not the dialog's: a 60 column window on
    // an 80 column screen gives Left 10.
    dialog.form.Left = (app_.ScreenWidth() - help.width) / 2;
    dialog.form.Top = (app_.ScreenHeight() - help.height) / 2;
    std::string text;
    for (const std::string& line : state_.topicLines) {
        text += line;
        // The text box breaks lines at this character; the last line gets one too.
        text += '\r';
    }
    dialog.txtCopyArea.SetText(std::move(text));
    dialog.form.ShowModal();
    // No Tag is read here, so closing this dialog leads to no other topic.
    forms::Unload(dialog.form);
    FocusText();
}

}  // namespace tallimo::help
