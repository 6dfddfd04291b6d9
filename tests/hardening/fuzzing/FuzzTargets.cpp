/*
 * Ties each input function to the name it is looked up by, in one constant table handed out as a
 * read-only view.
 */
#include <array>

#include "hardening/fuzzing/FuzzInputs.h"

namespace muravel::hardening {

std::span<const FuzzTarget> fuzzTargets() {
    // The count must match the entries: one too many does not compile, while one too few leaves a
    // last target with an empty name and a null run.
    static const std::array<FuzzTarget, 17> targets{{
        {"key_decoder", keyDecoderInput},
        {"read_number", readNumberInput},
        {"settings_file", settingsFileInput},
        {"print_job", printJobInput},
        {"program_keys", programKeysInput},
        {"program_terminal", programTerminalInput},
        {"room_file", roomFileInput},
        {"render_print", renderPrintInput},
        {"terminal_replies", terminalRepliesInput},
        {"command_line", commandLineInput},
        {"room_command", roomCommandInput},
        {"place_command", placeCommandInput},
        {"cli_argv", cliArgvInput},
        {"png_writer", pngWriterInput},
        {"web_keys", webKeysInput},
        {"window_input", windowInput},
        {"printer_env", printerEnvInput},
    }};
    // The span only points into the array, which is static so that the view outlives this call.
    return targets;
}

} // namespace muravel::hardening
