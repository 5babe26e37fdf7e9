#include "trusted_links.h"

#include "platform.h"

#include <deque>
#include <filesystem>

namespace quill {

namespace {

// Linux's own limit on the links one lookup follows (MAXSYMLINKS).
constexpr int longestLinkChain = 40;

// The names below the root ("/", or a drive or share on Windows).
std::deque<std::string> componentsOf(const std::filesystem::path &path)
{
    std::deque<std::string> components;
    for (const auto &part : path.relative_path())
        components.push_back(part.string());
    return components;
}

}  // namespace

std::optional<std::string> pathThroughTrustedLinks(const std::string &path)
{
    if (path.empty())
        return std::nullopt;
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    if (error)
        return std::nullopt;

    std::deque<std::string> pending = componentsOf(absolute);
    // Always an absolute path without links: its parent is the folder a ".." leads to.
    std::filesystem::path resolved = absolute.root_path();
    int linksFollowed = 0;
    while (!pending.empty()) {
        const std::string component = std::move(pending.front());
        pending.pop_front();
        if (component.empty() || component == ".")
            continue;
        if (component == "..") {
            resolved = resolved.parent_path();
            continue;
        }
        const std::filesystem::path next = resolved / component;
        FileStatus status;
        if (!platform::linkStatusOf(next.string(), status)) {
            // Nothing to follow from here on: the rest names what does not exist (yet).
            std::filesystem::path rest = next;
            for (const std::string &part : pending)
                rest /= part;
            return rest.lexically_normal().string();
        }
        if (!status.isLink()) {
            resolved = next;
            continue;
        }
        if (++linksFollowed > longestLinkChain
            || !platform::isTrustedLink(resolved.string(), status))
            return std::nullopt;
        const std::optional<std::string> target = platform::linkTargetOf(next.string());
        if (!target)
            return std::nullopt;
        const std::filesystem::path targetPath(*target);
        std::deque<std::string> targetComponents = componentsOf(targetPath);
        pending.insert(pending.begin(), targetComponents.begin(), targetComponents.end());
        if (targetPath.has_root_path())
            resolved = targetPath.root_path();
    }
    return resolved.string();
}

}  // namespace quill
