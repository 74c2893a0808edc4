#pragma once
// A file's access ACL stays with the file when new contents replace it. For
// a file with an ACL the mode's group bits are the ACL's mask, not the
// owning group's permissions, so new contents given only the old mode would
// hand the owning group what the mask allows every named entry: the ACL
// (the system.posix_acl_access attribute) goes to the new contents as it is,
// read and written through descriptors. Where it cannot be given, the new
// contents' group bits are the owning group's entry of the ACL, and the
// caller says the ACL was not kept.
//
// Where it applies: every writer that puts new contents under a name in
// place of a file (a download, the copy over a file, the program's own
// extraction moved into place, the updater), right before the new file is
// named. Not the move of a file by its rename: the file moved is itself,
// with its own access.
//
// Plain POSIX, no Qt: the program, the updater and the archiver libraries
// share it. No function here throws.
#include <cstddef>
#include <string>

namespace platform {

enum class AclCarried {
    None,    // the replaced file has no access ACL (or none was seen): the writer's mode stands
    Kept,    // the new contents have the replaced file's ACL
    NotKept, // it could not be given: the group bits are its owning group's entry
};

// Gives the new contents open at fd the access ACL of the regular file at
// name in the open folder folder (AT_FDCWD: name is a path), not following
// a link: the file they are about to replace. A name that holds no regular
// file, or nothing, is None, and so is a file whose ACL cannot be read.
AclCarried CarryAccessAcl(int folder, const char* name, int fd);

// The same with the ACL's attribute value in hand (empty: None). fd may be
// an O_PATH descriptor.
AclCarried GiveAccessAcl(const std::string& value, int fd);

// The permission bits (0-7) of the owning group's entry in an access ACL as
// its attribute holds it (a version word 2, then entries of tag,
// permissions and id, little-endian); -1 where value is no such ACL, or
// holds no such entry. Linear in value's size.
int AclOwningGroupBits(const char* value, std::size_t size);

} // namespace platform
