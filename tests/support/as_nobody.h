// Runs a check without root's file-permission override, so that permission errors can be
// tested when the suite runs as root.
#pragma once

#include <functional>
#include <vector>

#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

namespace orv::test {

namespace detail {

// Raw system calls change the calling thread's credentials only (the C library's wrappers
// change every thread's), so the test's other threads keep theirs.
inline void set_thread_fs_ids(uid_t uid, gid_t gid) {
    syscall(SYS_setfsgid, gid);
    syscall(SYS_setfsuid, uid);
}

inline bool set_thread_groups(const std::vector<gid_t>& groups) {
    return syscall(SYS_setgroups, groups.size(), groups.empty() ? nullptr : groups.data()) == 0;
}

} // namespace detail

// Runs the check on the calling thread with the file-system identity of "nobody" (no
// supplementary groups; a file-system user other than root drops the permission override),
// then restores the thread's identity. Returns the check's result (0 means passed), or -1
// when the identity could not be changed. Unlike a child process, nothing else of the test
// process is copied, so threads the test already runs cannot leave a lock held.
inline int run_unprivileged(const std::function<int()>& check) {
    if (geteuid() != 0) return check();
    std::vector<gid_t> groups(static_cast<size_t>(getgroups(0, nullptr)));
    if (!groups.empty() && getgroups(static_cast<int>(groups.size()), groups.data()) < 0) return -1;
    const uid_t uid = static_cast<uid_t>(syscall(SYS_setfsuid, -1));
    const gid_t gid = static_cast<gid_t>(syscall(SYS_setfsgid, -1));
    struct Restore {
        const std::vector<gid_t>& groups;
        uid_t uid;
        gid_t gid;
        ~Restore() {
            detail::set_thread_fs_ids(uid, gid);
            detail::set_thread_groups(groups);
        }
    } restore{groups, uid, gid};
    if (!detail::set_thread_groups({})) return -1;
    detail::set_thread_fs_ids(65534, 65534);
    if (syscall(SYS_setfsuid, -1) != 65534 || syscall(SYS_setfsgid, -1) != 65534) return -1;
    return check();
}

} // namespace orv::test
