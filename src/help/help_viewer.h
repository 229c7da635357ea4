#pragma once
// The help viewer of the notice program: it registers a help file (opens and indexes it),
// shows its topics in the help window with links, a back stack and a history of 20, and
// offers Search, History and Copy. Problems are told in message boxes titled "Help"; no
// operation fails towards its caller.
//
//     HelpViewer viewer(app);
//     viewer.QuitEndsProgram = [&] { return commandWordRun && !openedFromOptions; };
//     viewer.HelpStart(dataDirectory);   // registers Tal_Help.DOS and shows "Contents"
//
// The help file stays open while it is registered and is closed when the window is
// unloaded with closing asked for; a new registration always closes the earlier file.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "help/file/help_file.h"
#include "help/frm_help_main.h"
#include "help/frm_help_utils.h"
#include "platform/unique_descriptor.h"

namespace tallimo::help {

inline constexpr const char* kHelpFileName = "Tal_Help.DOS";
inline constexpr int kHistorySize = 20;

// HelpFlags bits.
inline constexpr int kCloseOnUnload = 2;
inline constexpr int kHideContents = 8;  // then 16, 32, 64, 128, 256 for the other buttons

// The registered file, read by byte ranges; closed when destroyed.
class OpenHelpFile {
  public:
    explicit OpenHelpFile(int descriptor) : descriptor_(descriptor) {}

    // The bytes from a 0-based offset, at most `length` of them; nullopt on a read error.
    std::optional<std::string> Read(std::int64_t offset, std::int64_t length) const;
    std::optional<std::string> ReadAll() const;

  private:
    UniqueDescriptor descriptor_;
};

struct SelectedLink {
    std::string text;
    int line = 0;  // 0: none
    int column = 0;
};

// The engine's state for one program.
struct HelpState {
    std::optional<OpenHelpFile> file;
    std::string helpFileName;
    std::vector<TopicEntry> topicIndex;
    std::vector<std::string> topicLines = std::vector<std::string>(50);
    int longestLine = 0;
    int topLine = 1;
    int leftColumn = 1;
    // Oldest first; the last is the topic on display.
    std::vector<std::string> helpHistory;
    SelectedLink selectedLink;
    int linkColor = 15;
    int textBackColor = 3;
    int textForeColor = 0;
    int dialogBackColor = 7;
    int dialogForeColor = 0;
    int buttonBarHeight = 3;
    bool closeOnUnload = false;
    bool helpClosing = false;
};

class HelpViewer {
  public:
    explicit HelpViewer(forms::Application& app);
    HelpViewer(const HelpViewer&) = delete;
    HelpViewer& operator=(const HelpViewer&) = delete;

    // Whether Quit and Esc end the program (a command-word run, the viewer not opened from
    // the Options window); unset: they never do.
    std::function<bool()> QuitEndsProgram;

    // Opens the viewer on "Contents" of the help file in the data directory (a prefix that
    // ends with "/").
    void HelpStart(const std::string& dataDirectory);
    bool HelpRegister(const std::string& fileName);
    void HelpSetOptions(int textBackColor, int textForeColor, int dialogBackColor,
                        int dialogForeColor, int windowBackColor, int linkColor, int helpFlags);
    void HelpShowTopic(const std::string& name);
    void HelpClose();
    void HelpShowPage(int top, int left);
    void HelpSearch();

    const HelpState& State() const { return state_; }
    bool FileOpen() const { return state_.file.has_value(); }

    FrmHelpMain frmHelpMain;
    // The Search, History or Copy dialog of the last use (unloaded after it), for tests.
    std::optional<FrmHelpUtils> frmHelpUtils;

  private:
    forms::Application& App() const { return app_; }
    void Message(const std::string& text);
    bool RegisterFile(const std::string& fileName);
    bool ReopenIfClosed(const char* message);
    void ShowLoadedTopic(const std::string& requested, const std::string& indexName);
    void PlaceTextArea();
    int TextHeight() const { return frmHelpMain.pctBackground.Height; }
    int TextWidth() const { return frmHelpMain.pctBackground.Width; }
    void UpdateScrollMaxima();
    void SetBars(int top, int left);
    void ButtonClicked(int index);
    void Quit();
    void KeyReleased(const KeyEvent& key);
    void KeyPressed(KeyEvent& key);
    void MouseReleased(const forms::MouseArgs& mouse);
    void SelectLink(bool forward);
    void ShowHistory();
    void ShowCopy();
    FrmHelpUtils& NewDialog();
    void FocusText();

    forms::Application& app_;
    HelpState state_;
    // While the program itself sets the scroll bars, their Change handlers stay quiet.
    bool settingBars_ = false;
};

}  // namespace tallimo::help
