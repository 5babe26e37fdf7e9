/*
 * Writes completion scripts for zsh, fish and PowerShell from the definitions held by the CLI11
 * app. commandsOf and topOptionsOf first copy these into plain structs, and each generator then
 * turns the structs into the syntax of its shell, with quoted() applying that shell's rule for
 * quotes. The scripts hold fixed lists, so they have to be made again when the options change.
 * Choices are not stored as such in the structs' source: they are read out of the type name that
 * CLI11 shows in its help.
 */
#include "shell_completions.h"

#include <CLI/CLI.hpp>

#include <vector>

namespace cli {

namespace {

struct OptionDefinition {
    // With their dashes, short names before long ones; the fish generator strips the dashes again.
    std::vector<std::string> names;  // "-j", "--jobs"
    std::string description;
    bool takesValue = false;
    bool repeats = false;
    std::vector<std::string> choices;
};

struct CommandDefinition {
    std::string name;
    std::string description;
    std::vector<OptionDefinition> options;
    std::vector<std::string> positionalChoices;  // empty: files and folders
};

// Takes the type name up to the first ":" and splits it at "|": "text|json:X" gives "text" and
// "json". A name without "|" is a mere placeholder such as "TEXT" and gives no choices, so a list
// of a single choice is not recognised.
std::vector<std::string> choicesOf(const CLI::Option &option)
{
    const std::string fullType = option.get_type_name();
    const std::string type = fullType.substr(0, fullType.find(':'));
    if (type.find('|') == std::string::npos)
        return {};
    std::vector<std::string> choices;
    for (std::size_t start = 0; start <= type.size();) {
        const std::size_t end = std::min(type.find('|', start), type.size());
        choices.push_back(type.substr(start, end - start));
        start = end + 1;
    }
    return choices;
}

OptionDefinition definitionOf(const CLI::Option &option)
{
    OptionDefinition defined;
    for (const std::string &name : option.get_snames())
        defined.names.push_back("-" + name);
    for (const std::string &name : option.get_lnames())
        defined.names.push_back("--" + name);
    defined.description = option.get_description();
    // A flag expects no items, so its maximum is 0.
    defined.takesValue = option.get_items_expected_max() > 0;
    defined.repeats = option.get_multi_option_policy() == CLI::MultiOptionPolicy::TakeAll;
    defined.choices = choicesOf(option);
    return defined;
}

std::vector<CommandDefinition> commandsOf(const CLI::App &app)
{
    std::vector<CommandDefinition> commands;
    // The empty filter selects all defined subcommands; get_subcommands() without an argument
    // would give just those found while parsing.
    for (const CLI::App *command : app.get_subcommands({})) {
        CommandDefinition defined{command->get_name(), command->get_description(), {}, {}};
        for (const CLI::Option *option : command->get_options()) {
            // Positional arguments have no dashed name to offer, so just their choices are kept;
            // with several of them, the last one's choices stand.
            if (option->get_positional())
                defined.positionalChoices = choicesOf(*option);
            else
                defined.options.push_back(definitionOf(*option));
        }
        commands.push_back(std::move(defined));
    }
    return commands;
}

std::vector<OptionDefinition> topOptionsOf(const CLI::App &app)
{
    std::vector<OptionDefinition> options;
    for (const CLI::Option *option : app.get_options())
        options.push_back(definitionOf(*option));
    return options;
}

// No separator is added while the text is still empty, so empty words at the front leave no trace.
std::string joined(const std::vector<std::string> &words, const char *separator = " ")
{
    std::string text;
    for (const std::string &word : words)
        text += (text.empty() ? "" : separator) + word;
    return text;
}

// Inside single quotes in zsh, fish and PowerShell alike a quote is the one character to take
// care of; each shell writes it its own way.
std::string quoted(const std::string &text, const std::string &quoteAs)
{
    // For the text it's, zsh gets 'it'\''s' (close, escaped quote, reopen), fish 'it\'s' and
    // PowerShell 'it''s'.
    std::string out = "'";
    for (const char c : text)
        out += c == '\'' ? quoteAs : std::string(1, c);
    return out + "'";
}

// A description inside the brackets of a zsh _arguments defined.
std::string zshDescription(const std::string &text)
{
    // Brackets and colons divide the parts of an _arguments entry, so they need a backslash within
    // the description. This comes before quoted(), which deals with the shell's own quoting of the
    // whole entry.
    std::string out;
    for (const char c : text) {
        if (c == '[' || c == ']' || c == ':' || c == '\\')
            out += '\\';
        out += c;
    }
    return out;
}

}  // namespace

std::string zshCompletion(const CLI::App &app)
{
    std::string commands;
    std::string branches;
    for (const CommandDefinition &command : commandsOf(app)) {
        // _describe splits such an entry at the colon into the word to complete and its
        // description.
        commands += "        " + quoted(command.name + ":" + command.description, "'\\''")
                    + "\n";
        std::string definitions;
        for (const OptionDefinition &option : command.options) {
            for (const std::string &name : option.names) {
                // A leading "*" tells _arguments that the option may come more than once. An
                // option --format with the choices text and json ends up as
                // --format[description]:value:(text json).
                std::string defined = (option.repeats ? "*" : "") + name + "["
                                   + zshDescription(option.description) + "]";
                if (option.takesValue) {
                    defined += ":value:";
                    if (!option.choices.empty())
                        defined += "(" + joined(option.choices) + ")";
                    else if (name == "--changed-since")
                        defined += "__git_commits";
                }
                // The backslash continues the _arguments call on the next line, so the positional
                // entry has to follow as its last argument, without one.
                definitions += "                " + quoted(defined, "'\\''") + " \\\n";
            }
        }
        // "*" offers files for any number of arguments, while "1" offers the choices for the first
        // argument alone.
        const std::string positional = command.positionalChoices.empty()
                                           ? "'*:path:_files'"
                                           : "'1:value:(" + joined(command.positionalChoices)
                                                 + ")'";
        branches += "        " + command.name + ")\n"
                    "            _arguments -s \\\n" + definitions + "                " + positional
                    + "\n            ;;\n";
    }
    // Each option puts a blank in front; substr(1) below drops the first one, which requires the
    // app to have at least one option.
    std::string topOptions;
    for (const OptionDefinition &option : topOptionsOf(app))
        topOptions += " " + joined(option.names);
    // CURRENT is 2 while the word after the program name is being typed, where commands and top
    // options fit. Later, shifting words and lowering CURRENT together makes the command look like
    // the program, so that _arguments counts positions from there.
    return "#compdef quillmark-cli\n"
           "# zsh completion for quillmark-cli, made by `quillmark-cli completion zsh` from the\n"
           "# program's own definition of its options.\n"
           "_quillmark_cli() {\n"
           "    local -a commands\n"
           "    commands=(\n" + commands +
           "    )\n"
           "    if (( CURRENT == 2 )); then\n"
           "        _describe -t commands command commands\n"
           "        compadd -- " + topOptions.substr(1) + "\n"
           "        return\n"
           "    fi\n"
           "    local command=$words[2]\n"
           "    shift words\n"
           "    (( CURRENT-- ))\n"
           "    case $command in\n" + branches +
           "    esac\n"
           "}\n"
           "compdef _quillmark_cli quillmark-cli\n";
}

std::string fishCompletion(const CLI::App &app)
{
    const std::vector<CommandDefinition> commands = commandsOf(app);
    std::vector<std::string> names;
    for (const CommandDefinition &command : commands)
        names.push_back(command.name);
    // The -f turns off file names for the whole program; commands that take paths turn them on
    // again below with -F.
    std::string script =
        "# fish completion for quillmark-cli, made by `quillmark-cli completion fish` from the\n"
        "# program's own definition of its options.\n"
        "complete -c quillmark-cli -f\n";
    // The condition __fish_use_subcommand holds until a command has been typed. fish wants names
    // without dashes: "--jobs" becomes "-l jobs" and "-j" becomes "-s j".
    for (const OptionDefinition &option : topOptionsOf(app)) {
        for (const std::string &name : option.names) {
            script += "complete -c quillmark-cli -n '__fish_use_subcommand' "
                      + std::string(name.starts_with("--") ? "-l " + name.substr(2)
                                                            : "-s " + name.substr(1))
                      + " -d " + quoted(option.description, "\\'") + "\n";
        }
    }
    for (const CommandDefinition &command : commands) {
        script += "complete -c quillmark-cli -n '__fish_use_subcommand' -a " + command.name
                  + " -d " + quoted(command.description, "\\'") + "\n";
        const std::string when = "-n '__fish_seen_subcommand_from " + command.name + "'";
        for (const OptionDefinition &option : command.options) {
            // All names of an option go on one line, so fish shows them as one option with one
            // description.
            std::string line = "complete -c quillmark-cli " + when;
            for (const std::string &name : option.names)
                line += name.starts_with("--") ? " -l " + name.substr(2) : " -s " + name.substr(1);
            // Both -r and -x demand a value, but -x also rules out file names. The choices are one
            // quoted word, which fish splits at the blanks.
            if (option.takesValue)
                line += option.choices.empty() ? " -r" : " -x -a " + quoted(joined(option.choices),
                                                                              "\\'");
            script += line + " -d " + quoted(option.description, "\\'") + "\n";
        }
        script += "complete -c quillmark-cli " + when
                  + (command.positionalChoices.empty()
                         ? std::string(" -F")
                         : " -x -a " + quoted(joined(command.positionalChoices), "\\'"))
                  + "\n";
    }
    return script;
}

std::string powershellCompletion(const CLI::App &app)
{
    std::string commands;
    std::string options;
    // Keyed by command, blank and option name, such as "check --format". Choices of a positional
    // argument have the command and a blank alone as key, which is what the script looks up when
    // nothing follows the command yet.
    std::string values;
    for (const CommandDefinition &command : commandsOf(app)) {
        commands += (commands.empty() ? "" : ", ") + quoted(command.name, "''");
        std::vector<std::string> names;
        for (const OptionDefinition &option : command.options) {
            for (const std::string &name : option.names) {
                names.push_back(quoted(name, "''"));
                // Without an entry in the values table, the script falls through to its other
                // branches for this option.
                if (option.choices.empty())
                    continue;
                std::vector<std::string> choices;
                for (const std::string &choice : option.choices)
                    choices.push_back(quoted(choice, "''"));
                values += "        " + quoted(command.name + " " + name, "''") + " = @("
                          + joined(choices, ", ") + ")\n";
            }
        }
        if (!command.positionalChoices.empty()) {
            std::vector<std::string> choices;
            for (const std::string &choice : command.positionalChoices)
                choices.push_back(quoted(choice, "''"));
            values += "        " + quoted(command.name + " ", "''") + " = @("
                      + joined(choices, ", ") + ")\n";
        }
        options += "        " + quoted(command.name, "''") + " = @(" + joined(names, ", ")
                   + ")\n";
    }
    std::vector<std::string> top;
    for (const OptionDefinition &option : topOptionsOf(app)) {
        for (const std::string &name : option.names)
            top.push_back(quoted(name, "''"));
    }
    // The script first drops the word being typed from $words, so a count below 2 means that no
    // command is there yet. After that, choices for the previous word come before option names,
    // and the bare return leaves paths to PowerShell. The candidates are filtered by the typed
    // beginning at the end, for all branches alike.
    return "# PowerShell completion for quillmark-cli, made by `quillmark-cli completion\n"
           "# powershell` from the program's own definition of its options. Dot-source it from\n"
           "# your profile: quillmark-cli completion powershell | Out-String | Invoke-Expression\n"
           "Register-ArgumentCompleter -Native -CommandName quillmark-cli, quillmark-cli.exe "
           "-ScriptBlock {\n"
           "    param($wordToComplete, $commandAst, $cursorPosition)\n"
           "    $commands = @(" + commands + ")\n"
           "    $topOptions = @(" + joined(top, ", ") + ")\n"
           "    $options = @{\n" + options + "    }\n"
           "    $values = @{\n" + values + "    }\n"
           "    $words = @($commandAst.CommandElements | ForEach-Object { $_.ToString() })\n"
           "    if ($wordToComplete) { $words = $words[0..($words.Count - 2)] }\n"
           "    if ($words.Count -lt 2) {\n"
           "        $candidates = $commands + $topOptions\n"
           "    } else {\n"
           "        $command = $words[1]\n"
           "        $previous = if ($words.Count -gt 2) { $words[-1] } else { '' }\n"
           "        if ($values.ContainsKey(\"$command $previous\")) {\n"
           "            $candidates = $values[\"$command $previous\"]\n"
           "        } elseif ($wordToComplete -like '-*') {\n"
           "            $candidates = $options[$command]\n"
           "        } elseif ($values.ContainsKey(\"$command \") -and $words.Count -eq 2) {\n"
           "            $candidates = $values[\"$command \"]\n"
           "        } else {\n"
           "            return  # PATH: PowerShell completes files and folders itself\n"
           "        }\n"
           "    }\n"
           "    $candidates | Where-Object { $_ -like \"$wordToComplete*\" } | ForEach-Object {\n"
           "        [System.Management.Automation.CompletionResult]::new($_, $_, "
           "'ParameterValue', $_)\n"
           "    }\n"
           "}\n";
}

}  // namespace cli
