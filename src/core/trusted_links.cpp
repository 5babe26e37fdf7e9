#include "trusted_links.h"

#include <climits>
#include <deque>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace quill {

namespace {

// Linux's own limit on the links one lookup follows (MAXSYMLINKS).
constexpr int longestLinkChain = 40;

bool isTrustedOwner(uid_t owner)
{
    return owner == ::geteuid() || owner == 0;
}

// Whether the link at `link`, whose status is `linkStatus`, can only have been placed there by
// this user or root.
bool isTrustedLink(const std::string &folder, const struct stat &linkStatus)
{
    struct stat folderStatus {};
    if (::stat(folder.c_str(), &folderStatus) != 0 || !isTrustedOwner(folderStatus.st_uid))
        return false;
    if ((folderStatus.st_mode & (S_IWGRP | S_IWOTH)) == 0)
        return true;
    // In a sticky folder only an entry's owner (or the folder's) may rename or remove it.
    return (folderStatus.st_mode & S_ISVTX) != 0 && isTrustedOwner(linkStatus.st_uid);
}

std::deque<std::string> componentsOf(const std::string &path)
{
    std::deque<std::string> components;
    for (const auto &part : std::filesystem::path(path))
        components.push_back(part.string());
    return components;
}

std::optional<std::string> linkTarget(const std::string &link)
{
    std::string target(PATH_MAX, '\0');
    const ssize_t length = ::readlink(link.c_str(), target.data(), target.size());
    if (length <= 0 || std::size_t(length) >= target.size())
        return std::nullopt;
    target.resize(std::size_t(length));
    return target;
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

    std::deque<std::string> pending = componentsOf(absolute.string());
    // Always an absolute path without links: its parent is the folder a ".." leads to.
    std::filesystem::path resolved = "/";
    int linksFollowed = 0;
    while (!pending.empty()) {
        const std::string component = std::move(pending.front());
        pending.pop_front();
        if (component.empty() || component == "/" || component == ".")
            continue;
        if (component == "..") {
            resolved = resolved.parent_path();
            continue;
        }
        const std::filesystem::path next = resolved / component;
        struct stat status {};
        if (::lstat(next.c_str(), &status) != 0) {
            // Nothing to follow from here on: the rest names what does not exist (yet).
            std::filesystem::path rest = next;
            for (const std::string &part : pending)
                rest /= part;
            return rest.lexically_normal().string();
        }
        if (!S_ISLNK(status.st_mode)) {
            resolved = next;
            continue;
        }
        if (++linksFollowed > longestLinkChain || !isTrustedLink(resolved.string(), status))
            return std::nullopt;
        const std::optional<std::string> target = linkTarget(next.string());
        if (!target)
            return std::nullopt;
        std::deque<std::string> targetComponents = componentsOf(*target);
        pending.insert(pending.begin(), targetComponents.begin(), targetComponents.end());
        if (target->starts_with('/'))
            resolved = "/";
    }
    return resolved.string();
}

}  // namespace quill
