/*
 * Generates a bash completion script by walking the CLI11 definition of the command line. namesOf
 * and choicesOf read single options, subcommandBranch turns one subcommand into a case branch, and
 * completionScript sets the branches into fixed shell text. The branches mostly just fill the
 * shell variables options, valued and positional, which the end of the script acts on, so the two
 * halves must agree on their format. Names and choices go into quoted shell strings unescaped and
 * separated by spaces, so they must hold neither quotes nor spaces.
 */
#include "completion_script.h"

#include <CLI/CLI.hpp>

namespace cli {

namespace {

std::string joined(const std::vector<std::string> &words)
{
    std::string text;
    for (const std::string &word : words)
        text += (text.empty() ? "" : " ") + word;
    return text;
}

// CLI11 keeps names without their dashes, so they are put back here, short names first. An option
// without such names gives an empty list.
std::vector<std::string> namesOf(const CLI::Option &option)
{
    std::vector<std::string> names;
    for (const std::string &name : option.get_snames())
        names.push_back("-" + name);
    for (const std::string &name : option.get_lnames())
        names.push_back("--" + name);
    return names;
}

// "text|json" as its words; a type name that is no list of choices gives none.
std::vector<std::string> choicesOf(const CLI::Option &option)
{
    // The type name as given, without the validators' descriptions CLI11 adds after a ":".
    const std::string fullType = option.get_type_name();
    // Without a ":" find returns npos, and substr then keeps the whole type name.
    const std::string type = fullType.substr(0, fullType.find(':'));
    // A list of one choice has no "|" to be known by, so "bash" is let through by name.
    if (type.find('|') == std::string::npos && type != "bash")
        return {};
    std::vector<std::string> choices;
    std::size_t start = 0;
    // For "text|json" the first pass takes 0 to 4, the second starts at 5 and runs to the end at
    // 9, and start becomes 10, which ends the loop. Because of the "<=", a trailing "|" would give
    // an empty last word.
    while (start <= type.size()) {
        std::size_t end = type.find('|', start);
        if (end == std::string::npos)
            end = type.size();
        choices.push_back(type.substr(start, end - start));
        start = end + 1;
    }
    return choices;
}

// The case branch of one subcommand: its options, the options after which the user types a
// value, the choices of options that have them and of its positional argument.
std::string subcommandBranch(const CLI::App &command)
{
    std::vector<std::string> options;
    std::vector<std::string> valued;
    std::string choices;
    // Either "files" or "words " followed by the choices; the script tests for that prefix and
    // strips it.
    std::string positional = "files";
    for (const CLI::Option *option : command.get_options()) {
        if (option->get_positional()) {
            const std::vector<std::string> words = choicesOf(*option);
            if (!words.empty())
                positional = "words " + joined(words);
            continue;
        }
        const std::vector<std::string> names = namesOf(*option);
        options.insert(options.end(), names.begin(), names.end());
        // A flag is offered among the options but stays out of valued, so the word after it is
        // completed as usual.
        if (option->get_items_expected_max() == 0)  // a flag
            continue;
        valued.insert(valued.end(), names.begin(), names.end());
        const std::vector<std::string> words = choicesOf(*option);
        // Each spelling gets its own case pattern, so the choices are offered after the short and
        // the long name alike.
        for (const std::string &name : names) {
            if (!words.empty())
                choices += "                " + name + ") _quillmark_cli_words '" + joined(words)
                           + "'; return ;;\n";
        }
    }
    // The spaces around the valued list let the script match whole names: " --date " is not found
    // in " --date-format ".
    return "        " + command.get_name() + ")\n"
           "            options='" + joined(options) + "'\n"
           "            valued=' " + joined(valued) + " '\n"
           "            positional=\"" + positional + "\"\n"
           "            case $prev in\n" + choices +
           "            esac\n"
           "            ;;\n";
}

}  // namespace

std::string completionScript(const CLI::App &app)
{
    std::vector<std::string> subcommands;
    std::string branches;
    // The empty filter makes CLI11 return every subcommand defined; the call without an argument
    // would return those parsed from the command line.
    for (const CLI::App *command : app.get_subcommands({})) {
        subcommands.push_back(command->get_name());
        branches += subcommandBranch(*command);
    }
    // The program's own options are offered only for the first word, together with the subcommand
    // names.
    std::vector<std::string> topOptions;
    for (const CLI::Option *option : app.get_options()) {
        for (const std::string &name : namesOf(*option))
            topOptions.push_back(name);
    }
    // The order of the tests in the script matters. An option in valued ends with nothing offered,
    // so the choices in the subcommand's branch and the refs for --changed-since are handled
    // before that test. Only then does a leading "-" select the options, and whatever remains gets
    // the positional words or file names.
    return "# bash completion for quillmark-cli, made by `quillmark-cli completion bash` from the\n"
           "# program's own definition of its options.\n"
           "_quillmark_cli_words()\n"
           "{\n"
           "    mapfile -t COMPREPLY < <(compgen -W \"$1\" -- \"$cur\")\n"
           "}\n"
           "\n"
           "_quillmark_cli()\n"
           "{\n"
           "    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n"
           "    local options valued positional\n"
           "    COMPREPLY=()\n"
           "    if [[ $COMP_CWORD -eq 1 ]]; then\n"
           "        _quillmark_cli_words '" + joined(subcommands) + " " + joined(topOptions)
           + "'\n"
           "        return\n"
           "    fi\n"
           "    case ${COMP_WORDS[1]} in\n" + branches +
           "        *) return ;;\n"
           "    esac\n"
           "    case $prev in\n"
           "        --changed-since)\n"
           "            _quillmark_cli_words \"HEAD $(git for-each-ref --format='%(refname:short)'"
           " 2>/dev/null)\"\n"
           "            return ;;\n"
           "    esac\n"
           "    # A value of the user's own (a comment, a glob, a year): nothing to offer.\n"
           "    [[ $valued == *\" $prev \"* ]] && return\n"
           "    if [[ $cur == -* ]]; then\n"
           "        _quillmark_cli_words \"$options\"\n"
           "    elif [[ $positional == words* ]]; then\n"
           "        _quillmark_cli_words \"${positional#words }\"\n"
           "    else\n"
           "        compopt -o filenames 2>/dev/null\n"
           "        mapfile -t COMPREPLY < <(compgen -f -- \"$cur\")\n"
           "    fi\n"
           "}\n"
           "complete -F _quillmark_cli quillmark-cli\n";
}

}  // namespace cli
