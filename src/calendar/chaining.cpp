#include "calendar/chaining.h"

#include <sys/stat.h>

#include "calendar/screen/screen.h"
#include "platform/files.h"
#include "platform/program_exit.h"

namespace tallimo::calendar {

namespace {

[[noreturn]] void EndWithFailure(const std::string& what, const Failure& failure) {
    throw ProgramExit{1, "TAL_CAL: " + what + ": " + failure.message + "\r\n"};
}

}  // namespace

std::string ChainBatchText(ChainForm form, const std::string& dataDirectory) {
    if (form == ChainForm::Quit) {
        return "\r\n";
    }
    return "echo off\r\nTal_Sys.exe " + dataDirectory + "\r\nTallimo.bat\r\n";
}

Status WriteChainBatch(ChainForm form, const std::string& dataDirectory) {
    const std::string path = FindDataFile(dataDirectory, kChainBatchName);
    if (Status written = ReplaceFileAtomically(path, ChainBatchText(form, dataDirectory));
        !written) {
        return written;
    }
    // The launcher refuses a batch file that others could have changed; a umask of 002
    // would otherwise leave it group-writable.
    struct stat facts {};
    if (::stat(path.c_str(), &facts) == 0 && (facts.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        ::chmod(path.c_str(), facts.st_mode & 0755);
    }
    return {};
}

Status SaveOptions(const OptionsHead& options) {
    return SaveOptionsHead(options);
}

void EndNotInDataDirectory(ScreenContext& ctx) {
    ClearScreen(ctx);
    Locate(ctx, 23, 12);
    Beep(ctx);
    Print(ctx, kRunFromDataDirectoryMessage);
    throw ProgramExit{1, std::string(kRunFromDataDirectoryMessage)};
}

void ChainToNoticeProgram(ScreenContext& ctx, OptionsHead& options, std::string_view commandWord) {
    const OptionsHead before = options;
    options.commandWord = std::string(commandWord);
    // The calendar started again after the notice program opens on this, so the user comes
    // back to the day they were on.
    options.selectedDate =
        std::to_string(ctx.month) + "-" + std::to_string(ctx.day) + "-" + std::to_string(ctx.year);
    if (Status saved = SaveOptions(options); !saved) {
        if (ProblemOf(saved.GetFailure()) == OptionsProblem::NotFound) {
            EndNotInDataDirectory(ctx);
        }
        EndWithFailure("cannot save the options", saved.GetFailure());
    }
    if (Status written = WriteChainBatch(ChainForm::Chain, options.dataDirectory); !written) {
        // Without the batch file nobody serves the word: take it back so the notice
        // program's next start is a normal one.
        options = before;
        std::string what = "cannot hand over to the notice program";
        if (Status restored = SaveOptions(options); !restored) {
            // The word stays for the notice program's next start: the user should know.
            what += " (" + std::string(commandWord) +
                    " stays in the options file: " + restored.Error() + ")";
        }
        EndWithFailure(what, written.GetFailure());
    }
    DrawDesktop(ctx, true);
    throw ProgramExit{0, ""};
}

void QuitCalendar(ScreenContext& ctx, const OptionsHead& options) {
    const Status written = WriteChainBatch(ChainForm::Quit, options.dataDirectory);
    SetColour(ctx, 7, 0);
    Locate(ctx, 25, 1);
    HidePointer(ctx);
    ClearScreen(ctx);
    if (!written) {
        EndWithFailure("cannot write the batch file", written.GetFailure());
    }
    throw ProgramExit{0, ""};
}

}  // namespace tallimo::calendar
