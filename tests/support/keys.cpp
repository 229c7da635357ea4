/*
 * Builds Alt and Ctrl key events and feeds scripted input to a headless platform in the order
 * given.
 */
#include "support/keys.h"

namespace tallimo::test {

KeyEvent Key::Alt(char character) {
    const auto code = static_cast<unsigned char>(character);
    const std::uint8_t keyScan = ScanCodeForCharacter(code);
    // '1' has scan 2, giving 2 - 2 + 120 = 120; '0' has scan 11, giving 129.
    if (character >= '0' && character <= '9') {
        // The digit row's Alt codes sit apart: Alt+1 is 120 ... Alt+0 is 129.
        return {static_cast<std::uint8_t>(keyScan - 2 + scan::kAlt1), 0, kShiftAlt};
    }
    return {keyScan, 0, kShiftAlt};
}

KeyEvent Key::Ctrl(char letter) {
    const auto code = static_cast<unsigned char>(letter);
    // Keeping the low five bits makes case irrelevant: 'D' (0x44) and 'd' (0x64) both give 4.
    const auto control = static_cast<std::uint8_t>(code & 0x1F);
    return {ScanCodeForCharacter(code), control, kShiftCtrl};
}

void Push(HeadlessPlatform& platform, std::initializer_list<KeyEvent> keys) {
    for (const KeyEvent& key : keys) {
        platform.PushKey(key);
    }
}

void PushInputs(HeadlessPlatform& platform, const std::vector<Input>& inputs) {
    for (const Input& input : inputs) {
        // get_if yields null when the item holds text, so the other branch can take the string
        // directly.
        if (const auto* key = std::get_if<KeyEvent>(&input.item)) {
            platform.PushKey(*key);
        } else {
            platform.PushText(std::get<std::string>(input.item));
        }
    }
}

}  // namespace tallimo::test
