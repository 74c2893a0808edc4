"""A pyftpdlib server for the FTP tests, on 127.0.0.1 and a free port.

Prints "PORT <n>" once it listens, then serves until killed or until its
standard input closes (so it never outlives the test that started it).
"""
import argparse
import errno
import os
import re
import select
import shutil
import socket
import sys
import threading
import time

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.filesystems import AbstractedFS
from pyftpdlib.handlers import DTPHandler, FTPHandler
from pyftpdlib.servers import FTPServer, ThreadedFTPServer


def slow_line(handler, rate, reply_delay):
    """An upload taken at rate bytes per second, its bytes waiting on the
    client's side as on a slow line; its reply given reply_delay seconds
    after its end."""
    base = handler.dtp_handler

    class SlowDTP(base):
        def __init__(self, sock, cmd_channel):
            if rate:
                sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 8192)
            base.__init__(self, sock, cmd_channel)

        def recv(self, buffer_size):
            if not rate or not self.receive:
                return base.recv(self, buffer_size)
            chunk = base.recv(self, min(buffer_size, 2048))
            time.sleep(len(chunk) / rate)  # one client: the whole server may wait
            return chunk

    handler.dtp_handler = SlowDTP
    if reply_delay:
        def respond(self, resp, *args, **kwargs):
            if resp.startswith("226") and getattr(self, "_slow_upload", False):
                self._slow_upload = False

                def later():
                    try:
                        base_respond(self, resp, *args, **kwargs)
                    except Exception:
                        pass  # the client has gone meanwhile

                self.ioloop.call_later(reply_delay, later)
                return
            base_respond(self, resp, *args, **kwargs)

        def ftp_STOR(self, file, mode="w"):
            self._slow_upload = True
            return base_stor(self, file, mode)

        base_respond = handler.respond
        base_stor = handler.ftp_STOR
        handler.respond = respond
        handler.ftp_STOR = ftp_STOR


def idle_421(handler, seconds, threaded):
    """A session idle for seconds after a reply is told "421 Control
    connection timed out." and half-closed; the server then waits until the
    client closes its side too. With one loop for all sessions (not
    threaded) the loop waits, a minute at most, so every other session
    waits meanwhile, a new one's greeting included, and what the client
    sends is left unread: a server that serves one session at a time.
    (A timer of each session's own: pyftpdlib's does not fire in threaded
    mode once a transfer was followed by another command.)"""
    ending = []  # sessions told, whose client has yet to close
    lock = threading.Lock()
    answer = handler.respond

    def expire(self):
        sock = self.socket
        try:
            sock.sendall(b"421 Control connection timed out.\r\n")
            sock.shutdown(socket.SHUT_WR)
        except (OSError, AttributeError):
            return  # the client has gone
        if not threaded:
            with lock:
                ending.append(sock)

    def respond(self, resp, *args, **kwargs):
        answer(self, resp, *args, **kwargs)
        timer = getattr(self, "_idle_421", None)
        if timer:
            timer.cancel()
        if resp.startswith(("125", "150")):
            return  # a transfer is not idle
        self._idle_421 = threading.Timer(seconds, expire, (self,))
        self._idle_421.daemon = True
        self._idle_421.start()

    handler.respond = respond
    if threaded:
        return
    from pyftpdlib.ioloop import IOLoop
    loop = IOLoop.instance()
    poll = loop.poll

    def poll_or_wait(timeout=None):
        while True:
            with lock:
                sock = ending.pop(0) if ending else None
            if sock is None:
                break
            try:
                waiting = select.poll()
                waiting.register(sock.fileno(), select.POLLRDHUP)
                end = time.monotonic() + 60
                while time.monotonic() < end:
                    if any(ev & (select.POLLRDHUP | select.POLLHUP | select.POLLERR | select.POLLNVAL)
                           for _, ev in waiting.poll(100)):
                        break
            except (OSError, ValueError):
                pass
        # Short waits, so a session told is waited for at once.
        return poll(0.05 if timeout is None else min(timeout, 0.05))

    loop.poll = poll_or_wait


def delay_replies(handler, seconds):
    """Every reply, the greeting too, comes seconds after it is due: a
    server far away, or a busy one."""
    push = handler.push

    def later(self, data):
        if not getattr(self, "_closed", False):
            push(self, data)

    handler.push = lambda self, data: self.ioloop.call_later(seconds, later, self, data)


def push_slowly(handler, text):
    """Sends a reply a byte a second, the first at once."""
    def send(i):
        if getattr(handler, "_closed", False):
            return  # the client has gone
        try:
            handler.push(text[i])
        except Exception:
            return
        if i + 1 < len(text):
            handler.ioloop.call_later(1.0, send, i + 1)

    send(0)


def take_list_options(handler):
    """A LIST's ls options ("LIST -alL path") are taken off its path and
    kept on the session (_list_options, "" for none), as ls-based servers
    take them."""
    if getattr(handler, "_takes_list_options", False):
        return
    handler._takes_list_options = True
    before = handler.pre_process_command

    def note_options(self, line, cmd, arg):
        if cmd == "LIST":
            self._list_options = ""
            if arg.startswith("-"):
                self._list_options, _, arg = arg.partition(" ")
                line = ("LIST " + arg).strip()
        return before(self, line, cmd, arg)

    handler.pre_process_command = note_options


def list_styles(handler, follow_option, dos):
    """LIST as other servers give it. follow_option: a LIST asked with an
    option holding "L" lists every link by what it points at, as "ls -L"
    does. dos: every line in the DOS style, where a link to a folder is a
    <DIR> like any folder, as on IIS."""
    import stat as stat_mode
    take_list_options(handler)
    base_fs = handler.abstracted_fs

    class StyledFS(base_fs):
        def lstat(self, path):
            if follow_option and "L" in getattr(self.cmd_channel, "_list_options", ""):
                return base_fs.stat(self, path)
            return base_fs.lstat(self, path)

        if dos:
            def format_list(self, basedir, listing, ignore_err=True):
                for name in listing:
                    try:
                        st = os.stat(os.path.join(basedir, name))
                    except OSError:
                        continue
                    when = time.strftime("%m-%d-%y  %I:%M%p", time.localtime(st.st_mtime))
                    what = "<DIR>" if stat_mode.S_ISDIR(st.st_mode) else str(st.st_size)
                    line = "%s %14s %s\r\n" % (when, what, name)
                    yield line.encode("utf8", self.cmd_channel.unicode_errors)

    handler.abstracted_fs = StyledFS


def add_case_blind(handler):
    """Names match ignoring case, as on Windows servers and NAS volumes: a
    path part that is not there as given is the first entry, in name order,
    whose name differs in case alone."""
    base = handler.abstracted_fs

    class CaseBlindFS(base):
        def ftp2fs(self, ftppath):
            path = base.ftp2fs(self, ftppath)
            rel = os.path.relpath(path, self.root)
            if rel == "." or rel.startswith(".."):
                return path
            found = self.root
            for part in rel.split(os.sep):
                exact = os.path.join(found, part)
                if not os.path.lexists(exact) and os.path.isdir(found):
                    same = [n for n in sorted(os.listdir(found)) if n.lower() == part.lower()]
                    if same:
                        exact = os.path.join(found, same[0])
                found = exact
            return found

    handler.abstracted_fs = CaseBlindFS


def add_mlsd_without_size(handler):
    """MLSD entries without the size fact, as some servers give them."""
    base_init = handler.__init__

    def init(self, *args, **kwargs):
        base_init(self, *args, **kwargs)
        self._current_facts = [f for f in self._current_facts if f != "size"]

    handler.__init__ = init


def add_unix_mode_facts(handler):
    """MLSD and MLST give each entry's UNIX.mode in octal digits ("0644"),
    as ProFTPD and Pure-FTPd do."""
    base_init = handler.__init__
    base_fs = handler.abstracted_fs

    def init(self, *args, **kwargs):
        base_init(self, *args, **kwargs)
        if "unix.mode" in self._available_facts and "unix.mode" not in self._current_facts:
            self._current_facts = self._current_facts + ["unix.mode"]

    class OctalModeFS(base_fs):
        def format_mlsx(self, basedir, listing, *args, **kwargs):
            # Python's oct() writes "0o644", and pyftpdlib gives the nine
            # permission bits alone: the servers give setuid, setgid and
            # sticky too ("04755").
            for line in base_fs.format_mlsx(self, basedir, listing, *args, **kwargs):
                name = line.split(b"; ", 1)[-1].rstrip(b"\r\n").decode("utf8", "surrogateescape")
                try:
                    mode = os.lstat(os.path.join(basedir, name)).st_mode & 0o7777
                    line = re.sub(rb"unix\.mode=0o[0-7]+", b"unix.mode=0%o" % mode, line)
                except OSError:
                    line = line.replace(b"unix.mode=0o", b"unix.mode=0")
                yield line

    handler.__init__ = init
    handler.abstracted_fs = OctalModeFS


def add_links_as_targets(handler):
    """Every LIST shows a link as what it points at ("d" for a link to a
    folder, whatever the options), as a server set to hide links does."""
    base = handler.abstracted_fs

    class TargetsFS(base):
        def lstat(self, path):
            return base.stat(self, path)

    handler.abstracted_fs = TargetsFS


def add_list_without_dot_names(handler):
    """LIST leaves out names beginning with '.', whatever its options, while
    MLSD lists them: a server whose LIST ignores -a."""
    base = handler.abstracted_fs

    class NoDotsFS(base):
        def format_list(self, basedir, listing, ignore_err=True):
            shown = [n for n in listing if not n.startswith(".")]
            return base.format_list(self, basedir, shown, ignore_err)

    handler.abstracted_fs = NoDotsFS


def add_fold_names(handler):
    """Names match as on a Windows server: ignoring letter case, trailing
    blanks and dots, and Unicode composition (a name in NFD is its NFC
    form). A path part that is not there as given is the first entry, in
    name order, it folds to; a rename onto its own entry's name in another form gives the entry
    that form."""
    import unicodedata
    before = handler.pre_process_command
    base = handler.abstracted_fs

    def fold(name):
        return unicodedata.normalize("NFC", name).lower().rstrip(" .")

    def note_command(self, line, cmd, arg):
        self._fold_command = cmd
        return before(self, line, cmd, arg)

    class FoldingFS(base):
        def ftp2fs(self, ftppath):
            path = base.ftp2fs(self, ftppath)
            rel = os.path.relpath(path, self.root)
            if rel == "." or rel.startswith(".."):
                return path
            parts = rel.split(os.sep)
            channel = self.cmd_channel
            renaming = getattr(channel, "_fold_command", None) == "RNTO"
            found = self.root
            for i, part in enumerate(parts):
                exact = os.path.join(found, part)
                if not os.path.lexists(exact) and os.path.isdir(found):
                    same = [os.path.join(found, n) for n in sorted(os.listdir(found)) if fold(n) == fold(part)]
                    own = renaming and i == len(parts) - 1 and same and same[0] == getattr(channel, "_rnfr", None)
                    if same and not own:
                        exact = same[0]
                found = exact
            return found

    handler.pre_process_command = note_command
    handler.abstracted_fs = FoldingFS


def add_half_transfer(handler):
    """RETR sends the first half of a file and STOR keeps the first half of
    what arrived; both answer 226, as a server that loses the rest."""
    base_fs = handler.abstracted_fs

    class HalfFile(object):
        def __init__(self, f):
            self._f = f
            self._left = os.fstat(f.fileno()).st_size // 2
            self.name = f.name

        def read(self, n=-1):
            data = self._f.read(self._left if n < 0 else min(n, self._left))
            self._left -= len(data)
            return data

        def close(self):
            self._f.close()

        @property
        def closed(self):
            return self._f.closed

    class HalfFS(base_fs):
        def open(self, filename, mode):
            f = base_fs.open(self, filename, mode)
            return HalfFile(f) if mode == "rb" else f

    def on_file_received(self, file):
        with open(file, "r+b") as f:
            f.truncate(os.path.getsize(file) // 2)

    handler.abstracted_fs = HalfFS
    handler.use_sendfile = False  # the half must go through read()
    handler.on_file_received = on_file_received


def add_announced_size(handler):
    """A RETR's opening reply names the size the file has as it opens."""
    retrieve = handler.ftp_RETR
    answer = handler.respond

    def ftp_RETR(self, file):
        try:
            self._announce = os.path.getsize(file)
        except OSError:
            self._announce = None
        return retrieve(self, file)

    def respond(self, resp, *args, **kwargs):
        size = getattr(self, "_announce", None)
        if size is not None and resp.startswith(("125", "150")):
            self._announce = None
            resp = "150 Opening BINARY mode data connection (%d bytes)." % size
        return answer(self, resp, *args, **kwargs)

    handler.ftp_RETR = ftp_RETR
    handler.respond = respond


def add_new_version_after_transfer(handler):
    """Once a RETR or a rename is done, another client saves a new version
    of that file: as many bytes, other ones, an hour newer."""
    def save_new_version(path):
        try:
            st = os.stat(path)
            with open(path, "r+b") as f:
                data = f.read()
                f.seek(0)
                f.write(bytes(b ^ 0x20 for b in data))
            os.utime(path, (st.st_atime, st.st_mtime + 3600))
        except OSError:
            pass

    sent = handler.on_file_sent
    rename = handler.ftp_RNTO

    def on_file_sent(self, file):
        save_new_version(file)
        sent(self, file)

    def ftp_RNTO(self, path):
        result = rename(self, path)
        if self._last_response.startswith("250"):
            save_new_version(path)
        return result

    handler.on_file_sent = on_file_sent
    handler.ftp_RNTO = ftp_RNTO


def ascii_styles(handler, keep_crlf, cut, size_in_ascii):
    """How other servers take text in TYPE A. keep_crlf: the file is stored
    and sent as it is on the wire, CR LF, as on Windows. cut: a RETR in
    TYPE A ends after as many bytes on the wire as the file has on disk, and
    a STOR in TYPE A loses one byte for each line end the stored file holds,
    both answered 226. size_in_ascii: SIZE in TYPE A gives the size the
    file has on the wire."""
    import pyftpdlib.handlers as handlers
    base_producer = handlers.FileProducer

    class Producer(base_producer):
        def __init__(self, file, type):
            base_producer.__init__(self, file, type)
            self._left = None
            if type == "a":
                if keep_crlf:
                    self._data_wrapper = None
                if cut:
                    self._left = os.fstat(file.fileno()).st_size

        def more(self):
            data = base_producer.more(self)
            if self._left is None:
                return data
            data = data[:self._left]
            self._left -= len(data)
            return data

    handlers.FileProducer = Producer

    if keep_crlf:
        base_dtp = handler.dtp_handler

        class AsOnTheWire(base_dtp):
            def enable_receiving(self, type, cmd):
                base_dtp.enable_receiving(self, type, cmd)
                self._data_wrapper = None

        handler.dtp_handler = AsOnTheWire

    if cut:
        received = handler.on_file_received

        def on_file_received(self, file):
            if self._current_type == "a":
                with open(file, "r+b") as f:
                    data = f.read()
                    f.truncate(max(0, len(data) - data.count(b"\n")))
            received(self, file)

        handler.on_file_received = on_file_received

    if size_in_ascii:
        base_size = handler.ftp_SIZE

        def ftp_SIZE(self, path):
            if self._current_type != "a":
                return base_size(self, path)
            try:
                with open(path, "rb") as f:
                    data = f.read()
            except OSError as err:
                self.respond("550 %s." % err.strerror)
                return
            # Each LF not after a CR goes out as CR LF, unless the file is
            # sent as it is.
            bare = 0 if keep_crlf else data.count(b"\n") - data.count(b"\r\n")
            self.respond("213 %d" % (len(data) + bare))

        handler.ftp_SIZE = ftp_SIZE


def lingering_close(handler, seconds, fail_after_data):
    """A listing's or download's data connection ends as ProFTPD ends it:
    after the last byte the server shuts its side and waits, up to seconds,
    for the client to close its own; only then does it close and answer.
    fail_after_data: that answer is a failure (451) after all the data."""
    base = handler.dtp_handler

    class LingeringDTP(base):
        def close(self):
            sock = self.socket
            if not self._closed and self._initialized and not self.receive and sock is not None:
                try:
                    sock.shutdown(socket.SHUT_WR)
                    end = time.monotonic() + seconds
                    while True:
                        left = end - time.monotonic()
                        if left <= 0 or not select.select([sock], [], [], left)[0]:
                            break
                        try:
                            if not sock.recv(65536):
                                break  # the client closed its side
                        except BlockingIOError:
                            continue
                except OSError:
                    pass  # the client has gone
                if fail_after_data and self._resp and self._resp[0].startswith("226"):
                    self._resp = ("451 Transfer failed after the data was sent.", self._resp[1])
            base.close(self)

    handler.dtp_handler = LingeringDTP


def add_421_after_transfer(handler, verb):
    """verb (MDTM or SIZE) of a file this session has downloaded, or renamed
    onto, ends the session: "421", then the server closes it, as one whose
    idle time ran out just then."""
    sent = handler.on_file_sent
    rename = handler.ftp_RNTO
    asked = getattr(handler, "ftp_" + verb)

    def done(self):
        if not hasattr(self, "_transferred"):
            self._transferred = set()
        return self._transferred

    def on_file_sent(self, file):
        done(self).add(os.path.realpath(file))
        sent(self, file)

    def ftp_RNTO(self, path):
        result = rename(self, path)
        if self._last_response.startswith("250"):
            done(self).add(os.path.realpath(path))
        return result

    def answer(self, path):
        if os.path.realpath(path) in done(self):
            self.respond("421 Session ended by the test server.")
            self.close_when_done()
            return
        return asked(self, path)

    handler.on_file_sent = on_file_sent
    handler.ftp_RNTO = ftp_RNTO
    setattr(handler, "ftp_" + verb, answer)


def delay_renames(handler, seconds):
    """RNTO is taken up only after seconds while the other sessions go on,
    so that clients which look at a name and then rename onto it meet."""
    rename = handler.ftp_RNTO

    def later(self, path):
        if getattr(self, "_closed", False):
            return  # the client has gone
        try:
            rename(self, path)
        except Exception:
            pass

    def ftp_RNTO(self, path):
        self.ioloop.call_later(seconds, later, self, path)

    handler.ftp_RNTO = ftp_RNTO
    short_loop_waits()


def short_loop_waits():
    """The loop waits on its sockets for up to its time-out before it runs
    what is due: short waits, so a delayed rename comes on time."""
    from pyftpdlib.ioloop import IOLoop
    loop = IOLoop.instance()
    if getattr(loop, "_short_waits", False):
        return
    loop._short_waits = True
    poll = loop.poll
    loop.poll = lambda timeout=None: poll(0.005 if timeout is None else min(timeout, 0.005))


class HeldRenames(object):
    """RNTOs a test server holds back: each is taken up by take_up, or once
    its seconds are over, while the other sessions go on."""

    class Entry(object):
        def __init__(self, session, target, seconds):
            self.session = session
            self.target = target
            self.deadline = time.monotonic() + seconds
            self.lookers = set()  # sessions that looked at target since

    def __init__(self, rename):
        self.rename = rename
        self.entries = []

    def hold(self, session, target, seconds):
        entry = HeldRenames.Entry(session, target, seconds)
        self.entries.append(entry)
        self.watch(entry)

    def take_up(self, entry):
        if entry not in self.entries:
            return
        self.entries.remove(entry)
        if getattr(entry.session, "_closed", False):
            return  # the client has gone
        try:
            self.rename(entry.session, entry.target)
        except Exception:
            pass

    def watch(self, entry):
        from pyftpdlib.ioloop import IOLoop
        if entry not in self.entries:
            return
        if time.monotonic() >= entry.deadline:
            self.take_up(entry)
        else:
            IOLoop.instance().call_later(0.005, self.watch, entry)


def hold_renames_for_look(handler, seconds):
    """The first RNTO onto each name is taken up only once another session
    has looked at that name (SIZE, MDTM, CWD, MLST, STAT) and then begins a
    rename of its own (RNFR), or after seconds: two clients that each find
    a name free and then rename onto it meet every time."""
    looks = {"SIZE", "MDTM", "CWD", "XCWD", "MLST", "STAT"}
    rename = handler.ftp_RNTO
    held = HeldRenames(rename)
    renamed_onto = set()
    before = handler.pre_process_command

    def note_command(self, line, cmd, arg):
        if self.authenticated and arg:
            if cmd in looks:
                try:
                    looked = self.fs.ftp2fs(arg)
                except Exception:
                    looked = None
                for entry in held.entries:
                    if entry.session is not self and entry.target == looked:
                        entry.lookers.add(self)
            elif cmd == "RNFR":
                for entry in [e for e in held.entries if self in e.lookers]:
                    held.take_up(entry)
        return before(self, line, cmd, arg)

    def ftp_RNTO(self, path):
        if path in renamed_onto or not self._rnfr:
            return rename(self, path)
        renamed_onto.add(path)
        held.hold(self, path, seconds)

    handler.pre_process_command = note_command
    handler.ftp_RNTO = ftp_RNTO
    short_loop_waits()


def shape_folder_listing(handler, names):
    """LIST of a folder lists what names(channel, listing) gives for the
    folder's names; LIST of a file and MLSD are left as they are."""
    base_list = handler.ftp_LIST
    base_fs = handler.abstracted_fs

    def ftp_LIST(self, path):
        self._listing_folder = self.fs.isdir(path)
        return base_list(self, path)

    class ShapedFS(base_fs):
        def format_list(self, basedir, listing, ignore_err=True):
            channel = self.cmd_channel
            if getattr(channel, "_listing_folder", False):
                listing = names(channel, listing)
            return base_fs.format_list(self, basedir, listing, ignore_err)

    handler.ftp_LIST = ftp_LIST
    handler.abstracted_fs = ShapedFS


def add_vsftpd_list(handler):
    """LIST takes its ls options as vsftpd does: without "a" a folder's
    listing leaves out the names beginning with ".", with "a" it lists "."
    and ".." first and every name. MLSD lists every name, as before."""
    take_list_options(handler)

    def names(channel, listing):
        if "a" in getattr(channel, "_list_options", ""):
            return [".", ".."] + list(listing)
        return [n for n in listing if not n.startswith(".")]

    shape_folder_listing(handler, names)


def add_dots_without_dot_names(handler):
    """LIST lists "." and ".." first and leaves out every other name
    beginning with ".", whatever its options: a listing that holds the dot
    lines without showing dot-names. MLSD lists every name, as before."""
    shape_folder_listing(handler, lambda channel, listing: [".", ".."] + [n for n in listing if not n.startswith(".")])


def add_list_cap(handler, cap):
    """LIST and MLSD of a folder stop at cap names, as Pure-FTPd's do at
    10,000, and say so only in their final reply ("226 Output truncated to
    cap matches"); a folder of cap names or fewer is listed whole."""
    before = handler.pre_process_command
    base_fs = handler.abstracted_fs
    answer = handler.respond

    def note_command(self, line, cmd, arg):
        self._capped_listing = cmd in ("LIST", "MLSD")
        self._listing_cut = False
        return before(self, line, cmd, arg)

    class CappedFS(base_fs):
        def listdir(self, path):
            names = base_fs.listdir(self, path)
            channel = self.cmd_channel
            if not getattr(channel, "_capped_listing", False) or len(names) <= cap:
                return names
            channel._listing_cut = True
            return sorted(names)[:cap]

    def respond(self, resp, *args, **kwargs):
        if resp.startswith("226") and getattr(self, "_listing_cut", False):
            self._listing_cut = False
            resp = "226-Options: -l\r\n226 Output truncated to %d matches" % cap
        return answer(self, resp, *args, **kwargs)

    handler.pre_process_command = note_command
    handler.abstracted_fs = CappedFS
    handler.respond = respond


def add_list_end_reply(handler, text):
    """The final reply to a LIST or MLSD that lists the whole folder is text,
    "%s" in it the folder listed, as FileZilla Server names it:
    '226 Successfully transferred "%s"'."""
    before = handler.pre_process_command
    answer = handler.respond

    def note_command(self, line, cmd, arg):
        listed = None
        if cmd in ("LIST", "MLSD"):
            folder = arg.partition(" ")[2] if arg.startswith("-") else arg
            listed = self.fs.ftpnorm(folder) if folder else self.fs.cwd
        self._listed_folder = listed
        return before(self, line, cmd, arg)

    def respond(self, resp, *args, **kwargs):
        listed = getattr(self, "_listed_folder", None)
        if resp.startswith("226") and listed is not None:
            self._listed_folder = None
            resp = text.replace("%s", listed)
        return answer(self, resp, *args, **kwargs)

    handler.pre_process_command = note_command
    handler.respond = respond


# What each server answers for a folder the user may enter but not read (a
# 0333 drop box, or another user's 0711 home): its LIST's final reply after
# an empty data connection, and its MLSD's refusal ("%s" the path asked).
UNREADABLE_REPLIES = {
    "vsftpd": ("226 Transfer done (but failed to open directory).", None),
    "pureftpd": ("226-Sorry, we were unable to read [.]\r\n226-Options: -a -l \r\n226 0 matches total",
                 "550 Can't check for file existence"),
    "proftpd": ("226 Transfer complete", "550 %s: Permission denied"),
}


def add_unreadable(handler, root, folders, style):
    """Folders below root ("top/box") that CWD enters and no listing reads,
    as servers answer for such a folder (UNREADABLE_REPLIES[style]): LIST and
    NLST send an empty data connection (not even "." and "..") and then the
    server's 226; MLSD is refused where the server refuses it. LIST takes
    ls options, as these servers do."""
    take_list_options(handler)
    top = os.path.realpath(root)
    held = {os.path.join(top, f) for f in folders}
    listed, refused = UNREADABLE_REPLIES[style]
    before = handler.pre_process_command
    base_fs = handler.abstracted_fs
    answer = handler.respond

    def note_command(self, line, cmd, arg):
        self._unread_listing = False
        if self.authenticated and cmd in ("LIST", "NLST", "MLSD"):
            folder = arg.partition(" ")[2] if arg.startswith("-") else arg
            try:
                path = os.path.realpath(self.fs.ftp2fs(folder or self.fs.cwd))
            except Exception:
                path = None
            if path in held:
                if cmd == "MLSD" and refused:
                    self.respond(refused.replace("%s", self.fs.ftpnorm(folder or self.fs.cwd)))
                    return
                self._unread_listing = True
        return before(self, line, cmd, arg)

    class UnreadableFS(base_fs):
        def listdir(self, path):
            if os.path.realpath(path) in held:
                return []
            return base_fs.listdir(self, path)

    def respond(self, resp, *args, **kwargs):
        if resp.startswith("226") and getattr(self, "_unread_listing", False):
            self._unread_listing = False
            resp = listed
        return answer(self, resp, *args, **kwargs)

    handler.pre_process_command = note_command
    handler.abstracted_fs = UnreadableFS
    handler.respond = respond


def add_dead_passive(handler):
    """PASV and EPSV name a port that never answers, as one behind a firewall
    that drops what comes: a listener whose queue is full and never taken
    from, so a connect to it waits without a reply."""
    dead = socket.socket()
    dead.bind(("127.0.0.1", 0))
    dead.listen(0)
    port = dead.getsockname()[1]
    # The queue takes one connection more than its length: this one fills it.
    handler._dead_passive = (dead, socket.create_connection(("127.0.0.1", port)))

    def ftp_PASV(self, line):
        self.respond("227 Entering passive mode (127,0,0,1,%d,%d)." % (port // 256, port % 256))

    def ftp_EPSV(self, line):
        self.respond("229 Entering extended passive mode (|||%d|)." % port)

    handler.ftp_PASV = ftp_PASV
    handler.ftp_EPSV = ftp_EPSV


def deaf_after_sessions(handler, sessions):
    """Once sessions sessions have been taken, the server takes no more:
    its listener is left with a full queue that nobody takes from, so a
    connect waits without a reply, as at a host that drops connection
    attempts. The sessions taken go on."""
    connected = handler.on_connect

    def on_connect(self):
        handler._sessions_taken = getattr(handler, "_sessions_taken", 0) + 1
        if handler._sessions_taken == sessions:
            listener = self.server
            # Still in the loop, which ends when nothing is, but never woken.
            listener.modify_ioloop_events(0)
            listener.socket.listen(0)
            # The queue takes one connection more than its length: this one
            # fills it.
            handler._deaf = socket.create_connection(listener.socket.getsockname()[:2])
        return connected(self)

    handler.on_connect = on_connect


def end_sessions(handler, rules):
    """Ends a session at a fixed point: where the client has sent a command
    and waits for its reply. Each rule ("VERB NAME[#N] HOW") acts once, on
    the N-th matching command over the server's life."""
    import fnmatch
    import struct
    parsed = []
    for rule in rules:
        verb, name, how = rule.split()
        name, _, nth = name.partition("#")
        parsed.append({"verb": verb.upper(), "name": name, "nth": int(nth or 1), "how": how, "seen": 0})
    processing = handler.pre_process_command

    def end(self, line, cmd, arg):
        last = arg.rstrip("/").rsplit("/", 1)[-1] if arg else ""
        for r in parsed:
            if r["seen"] < r["nth"] and cmd == r["verb"] and fnmatch.fnmatchcase(last, r["name"]):
                r["seen"] += 1
                if r["seen"] < r["nth"]:
                    continue
                if r["how"] == "reset":
                    self.socket.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
                    self.close()
                elif r["how"] == "close":
                    self.close()
                elif r["how"] == "421":
                    self.respond("421 Service not available, closing control connection.")
                    self.close_when_done()
                elif r["how"] == "oops":
                    self.respond("500 OOPS: priv_sock_get_cmd")
                    self.close_when_done()
                elif r["how"] == "pasv-gone":
                    gone = socket.socket()
                    gone.bind(("127.0.0.1", 0))
                    port = gone.getsockname()[1]
                    gone.close()
                    self.respond("227 Entering passive mode (127,0,0,1,%d,%d)." % (port // 256, port % 256))
                    self.respond("500 OOPS: priv_sock_get_cmd")
                    self.close_when_done()
                else:
                    self.respond = lambda *args, **kwargs: None
                    try:
                        processing(self, line, cmd, arg)
                    finally:
                        self.__dict__.pop("respond", None)
                    self.close()
                return
        return processing(self, line, cmd, arg)

    handler.pre_process_command = end


def log_commands(handler, path):
    """Appends each command line to the file path, as the server takes it."""
    before = handler.pre_process_command

    def note(self, line, cmd, arg):
        with open(path, "a") as f:
            f.write(line + "\n")
        return before(self, line, cmd, arg)

    handler.pre_process_command = note


def hold_renames_for_retr(handler, seconds):
    """A RETR waits, at most seconds, until another session's rename onto
    its file has come; it opens the file, and that rename is taken up then,
    while the RETR sends what it opened. A rename no RETR of its name comes
    for within seconds is taken up then. So a client that downloads a file
    and then deletes it meets another that renames a file onto that name
    meanwhile, every time."""
    from pyftpdlib.ioloop import IOLoop
    rename = handler.ftp_RNTO
    held = HeldRenames(rename)
    retrieve = handler.ftp_RETR

    def ftp_RNTO(self, path):
        if not self._rnfr:
            return rename(self, path)
        held.hold(self, path, seconds)

    def ftp_RETR(self, file, deadline=None):
        if deadline is None:
            deadline = time.monotonic() + seconds
        if getattr(self, "_closed", False):
            return
        waiting = [e for e in held.entries if e.target == file and e.session is not self]
        if not waiting and time.monotonic() < deadline:
            IOLoop.instance().call_later(0.005, ftp_RETR, self, file, deadline)
            return
        result = retrieve(self, file)
        for entry in waiting:
            held.take_up(entry)
        return result

    handler.ftp_RNTO = ftp_RNTO
    handler.ftp_RETR = ftp_RETR
    short_loop_waits()


def add_mode_guards(handler):
    """A folder whose mode lacks the owner's write bit takes no new name,
    no rename and no removal in it, as on a server that does not run as
    root: 550 Permission denied."""
    import stat as stat_mode
    before = handler.pre_process_command
    changing = {"STOR", "APPE", "DELE", "RNFR", "RNTO", "MKD", "RMD"}

    def guarded(self, line, cmd, arg):
        if cmd in changing and self.authenticated and arg:
            try:
                folder = os.path.dirname(self.fs.ftp2fs(arg).rstrip("/"))
                locked = not os.stat(folder).st_mode & stat_mode.S_IWUSR
            except Exception:
                locked = False
            if locked:
                self.respond("550 Permission denied.")
                return
        return before(self, line, cmd, arg)

    handler.pre_process_command = guarded


def deny_probes(handler, verbs, words=None, names=None):
    """verbs (SIZE, MDTM, MLST) are answered "550 <name>: Operation not
    permitted" for every name, files the server has among them, as ProFTPD
    answers them under <Limit SIZE> DenyAll (or <Limit READ> in a drop
    folder): a 550 that means "not allowed", not "no such file". words,
    where given, are said in place of "Operation not permitted" (a server
    that says "No such file or directory" of every name, files it has
    among them). names, where given, are the only ones so answered (fnmatch
    on the last part: "*.php", a rule of the host's on those names)."""
    import fnmatch
    before = handler.pre_process_command

    def named(arg):
        last = arg.rstrip("/").rsplit("/", 1)[-1]
        return not names or any(fnmatch.fnmatchcase(last, p) for p in names)

    def denied(self, line, cmd, arg):
        if cmd in verbs and self.authenticated and named(arg):
            self.respond("550 %s: %s" % (arg, words or "Operation not permitted"))
            return
        return before(self, line, cmd, arg)

    handler.pre_process_command = denied


def others_files(handler, root, patterns):
    """Files below root matching one of patterns (fnmatch on the path below
    root: "shared/f.txt") belong to another user and stand in a sticky
    shared folder (mode 1777), as in /tmp: they may be read, but a rename
    onto them or of them, their removal and a change of their mode are
    answered "550 <path>: Operation not permitted", and a store onto them
    "550 <path>: Permission denied", in ProFTPD's words. Everything else in
    the folder goes on as usual."""
    import fnmatch
    top = os.path.realpath(root)
    before = handler.pre_process_command

    def theirs(self, arg):
        try:
            path = self.fs.ftp2fs(arg)
        except Exception:
            return False
        rel = os.path.relpath(os.path.realpath(path), top)
        return os.path.isfile(path) and any(fnmatch.fnmatchcase(rel, p) for p in patterns)

    def guarded(self, line, cmd, arg):
        if self.authenticated and arg:
            # SITE CHMOD <mode> <path>: the path after the mode.
            words = arg.split(" ", 2)
            target = (words[2] if len(words) == 3 and words[0].upper() == "CHMOD" else "") if cmd == "SITE" else arg
            if cmd in ("RNFR", "RNTO", "DELE", "SITE") and target and theirs(self, target):
                self.respond("550 %s: Operation not permitted" % target)
                return
            if cmd in ("STOR", "APPE") and theirs(self, arg):
                self.respond("550 %s: Permission denied" % arg)
                return
        return before(self, line, cmd, arg)

    handler.pre_process_command = guarded


def generic_550(handler, verbs):
    """Every 550 answer to one of verbs (SIZE, MDTM, MLST) says only "550
    Requested action not taken.", of a name that is not there and of one
    the user may not read alike: words that tell nothing."""
    before = handler.pre_process_command
    answer = handler.respond

    def note(self, line, cmd, arg):
        self._generic = cmd in verbs
        return before(self, line, cmd, arg)

    def respond(self, resp, *args, **kwargs):
        if getattr(self, "_generic", False) and resp.startswith("550"):
            resp = "550 Requested action not taken."
        return answer(self, resp, *args, **kwargs)

    handler.pre_process_command = note
    handler.respond = respond


def slow_refused_cwd(handler, step):
    """Each CWD the server refuses is answered step seconds later than the
    session's last refused one (the first after step), as Pure-FTPd slows a
    client that keeps asking for folders it does not have; every other
    reply comes at once."""
    change = handler.ftp_CWD

    def ftp_CWD(self, path):
        if os.path.isdir(path):
            return change(self, path)
        self._refused_cwds = getattr(self, "_refused_cwds", 0) + 1

        def answer():
            if not getattr(self, "_closed", False):
                change(self, path)

        self.ioloop.call_later(step * self._refused_cwds, answer)

    handler.ftp_CWD = ftp_CWD
    short_loop_waits()


# What servers say where a name is not there ("absent") and where the user
# may not read it ("denied"), each with the path as sent ({path}); MLST's
# words where they differ. ProFTPD's are the default.
SERVER_WORDS = {
    "proftpd": dict(absent="{path}: No such file or directory", denied="{path}: Operation not permitted",
                    mlst_absent="'{path}' cannot be listed", mlst_denied="Unable to handle command"),
    "iis-ja": dict(absent="指定されたファイルが見つかりません。", denied="アクセスが拒否されました。"),
    "iis-en": dict(absent="The system cannot find the file specified.", denied="Access is denied."),
    "filezilla-0.9": dict(absent="File not found", denied="Permission denied"),
    "filezilla-1": dict(absent="Couldn't open the file or directory", denied="Permission denied."),
    "bsd-ftpd": dict(absent="{path}: No such file or directory.", denied="{path}: Permission denied."),
}


def withhold(handler, root, patterns, listed=(), words="proftpd"):
    """Paths below root matching one of patterns (fnmatch on the path below
    root: "site/*.php", "up/drop"), and all below them, are kept from
    reading and listing as ProFTPD keeps them under <Limit READ DIRS>
    DenyAll: SIZE and MDTM answer "550 <path>: Operation not permitted" for
    a file that is there and "550 <path>: No such file or directory" for one
    that is not, MLST "550 Unable to handle command", CWD "550 <path>: No
    such file or directory", RETR "550 <path>: Operation not permitted"; a
    listing of such a folder is empty, and listings leave such names out.
    Paths matching one of listed are refused alike, and listings show them
    (a rule on *.php with HideFiles on one name only). A name that is not
    there is answered in ProFTPD's words too wherever it is: SIZE, MDTM and
    CWD "550 <path>: No such file or directory", MLST "550 '<path>' cannot
    be listed", the path as sent whatever words it holds. words names
    another server's words for both (SERVER_WORDS). STOR, RNFR, RNTO, MKD
    and DELE go on as usual."""
    import fnmatch
    top = os.path.realpath(root)
    before = handler.pre_process_command
    base_fs = handler.abstracted_fs
    said = SERVER_WORDS[words]

    def matches(path, which):
        rel = os.path.relpath(os.path.realpath(path), top)
        if rel == "." or rel.startswith(".."):
            return False
        parts = rel.split(os.sep)
        return any(fnmatch.fnmatchcase("/".join(parts[:i]), p) for i in range(1, len(parts) + 1) for p in which)

    def held(path):
        return matches(path, patterns)

    def refused(path):
        return held(path) or matches(path, listed)

    def reply(cmd, kind, arg):
        text = said.get(("mlst_" if cmd == "MLST" else "") + kind, said[kind])
        return "550 " + text.format(path=arg)

    def guarded(self, line, cmd, arg):
        if self.authenticated and arg and cmd in ("SIZE", "MDTM", "MLST", "CWD", "XCWD", "RETR"):
            try:
                path = self.fs.ftp2fs(arg)
            except Exception:
                path = None
            if path is not None and refused(path):
                if cmd in ("CWD", "XCWD") or (cmd not in ("RETR", "MLST") and not os.path.lexists(path)):
                    self.respond(reply(cmd, "absent", arg))
                else:
                    self.respond(reply(cmd, "denied", arg))
                return
            if path is not None and cmd != "RETR" and not os.path.lexists(path):
                self.respond(reply(cmd, "absent", arg))
                return
        return before(self, line, cmd, arg)

    class WithholdingFS(base_fs):
        def listdir(self, path):
            if held(path):
                return []
            return [n for n in base_fs.listdir(self, path) if not held(os.path.join(path, n))]

    handler.pre_process_command = guarded
    handler.abstracted_fs = WithholdingFS


def upload_only(handler, root, folders, words="proftpd"):
    """Each of folders (below root) refuses its listing (LIST, NLST, MLSD,
    STAT) and RETR, in the words a server says where the user may not
    (SERVER_WORDS): a folder one may store in and ask about, not list."""
    top = [os.path.realpath(os.path.join(root, f)) for f in folders]
    denied = SERVER_WORDS[words]["denied"]

    def inside(path):
        real = os.path.realpath(path)
        return any(real == t or real.startswith(t + os.sep) for t in top)

    for verb in ("LIST", "NLST", "MLSD", "STAT", "RETR"):
        original = getattr(handler, "ftp_" + verb)

        def refusing(self, path, _original=original, _verb=verb):
            if isinstance(path, str) and inside(path) and (_verb != "STAT" or path):
                self.respond("550 " + denied.format(path=self.fs.fs2ftp(path)))
                return
            return _original(self, path)

        setattr(handler, "ftp_" + verb, refusing)


def grow_after_rename(handler, names):
    """Once a rename onto a file named one of names (its last part) is
    done, another client adds a byte to that file: a file changed between
    its store and a move's proof."""
    rename = handler.ftp_RNTO

    def ftp_RNTO(self, path):
        result = rename(self, path)
        if self._last_response.startswith("250") and os.path.basename(path) in names:
            try:
                with open(path, "ab") as f:
                    f.write(b"+")
            except OSError:
                pass
        return result

    handler.ftp_RNTO = ftp_RNTO


def write_after_listing(handler, root, names):
    """Once a listing (LIST, MLSD, NLST) has been answered, another client
    stores "theirs" at each of names (relative to root), once, with mode
    0640: a name taken after the client's listing."""
    before = handler.pre_process_command
    answer = handler.respond
    left = list(names)

    def note(self, line, cmd, arg):
        self._listing = cmd in ("LIST", "MLSD", "NLST")
        return before(self, line, cmd, arg)

    def respond(self, resp, *args, **kwargs):
        result = answer(self, resp, *args, **kwargs)
        if resp.startswith("226") and getattr(self, "_listing", False):
            self._listing = False
            while left:
                path = os.path.join(root, left.pop(0))
                os.makedirs(os.path.dirname(path), exist_ok=True)
                with open(path, "wb") as f:
                    f.write(b"theirs")
                os.chmod(path, 0o640)
        return result

    handler.pre_process_command = note
    handler.respond = respond


def add_strict_pass(handler):
    """PASS takes only the line right after USER, as RFC 959 has it; after
    any other it is "503 Bad sequence of commands.", as strict servers
    answer."""
    before = handler.pre_process_command

    def strict(self, line, cmd, arg):
        last = getattr(self, "_last_verb", None)
        self._last_verb = cmd
        if cmd == "PASS" and last != "USER":
            self.respond("503 Bad sequence of commands.")
            return
        return before(self, line, cmd, arg)

    handler.pre_process_command = strict


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--root", required=True)
    p.add_argument("--user", default="user")
    p.add_argument("--password", default="secret")
    p.add_argument("--masquerade", default=None)
    p.add_argument("--no-mlst", action="store_true")
    p.add_argument("--refuse", action="append", default=[], help="a command the server refuses (SIZE, MDTM)")
    p.add_argument("--no-list", action="append", default=[], help="a folder below the root that cannot be listed")
    p.add_argument("--no-list-perm", default="erdfmwMT",
                   help="what the user may do in those folders (\"ew\": only CWD and STOR)")
    p.add_argument("--hide-dot-names", action="store_true",
                   help="listings leave out names beginning with '.', as many servers do unless asked")
    p.add_argument("--size-offset", type=int, default=0, help="added to every SIZE answer (a server that lies)")
    p.add_argument("--idle-timeout", type=int, default=0, help="seconds before an idle session is closed (421)")
    p.add_argument("--idle-421", type=float, default=0,
                   help="seconds before an idle session is told 421 and half-closed; the server waits for the"
                        " client to close it (without --threaded, nothing else is served meanwhile)")
    p.add_argument("--reply-delay", type=float, default=0,
                   help="seconds every reply comes late, the greeting's too")
    p.add_argument("--break-upload", choices=("data", "control"), default=None,
                   help="once 64 KiB of an upload arrived, close its data connection (426) or the whole session")
    p.add_argument("--no-replace-rename", action="store_true",
                   help="refuse RNTO onto an existing file, as servers on some systems do")
    p.add_argument("--refuse-rename", type=int, action="append", default=[],
                   help="the n-th RNTO of a session is refused (550), as one name's rule or a passing error")
    p.add_argument("--rename-answers-550", action="store_true",
                   help="a rename is done, then answered 550")
    p.add_argument("--hang-up-after-rename", action="store_true",
                   help="the control connection closes after the answer to RNTO")
    p.add_argument("--hang-up-at-the-command-after-rename", action="store_true",
                   help="the command that follows an answered RNTO is met by closing the session, unanswered")
    p.add_argument("--squat-before-rename", type=int, action="append", default=[],
                   help="before the n-th RNTO of a session, another client stores 'theirs' at its new name")
    p.add_argument("--no-dot-names", action="store_true",
                   help="file commands on a name beginning with '.' are refused (550), as on many hosts")
    p.add_argument("--quota", type=int, default=0,
                   help="bytes the files below the root may hold: an upload past it is cut off (552)")
    p.add_argument("--upload-rate", type=int, default=0,
                   help="bytes per second an upload is taken at, with a small receive buffer: a slow line")
    p.add_argument("--upload-reply-delay", type=float, default=0,
                   help="seconds between an upload's end and its reply, as a server that checks what it got")
    p.add_argument("--hide", action="append", default=[],
                   help="a name below the root that its folder's listings leave out, as servers hide folders"
                        " (with --no-list and --no-list-perm ewf: a drop box)")
    p.add_argument("--rename-copies", action="store_true",
                   help="a rename copies the file, keeps the old name and answers 550")
    p.add_argument("--hang-up-on", action="append", default=[],
                   help="a command line (\"CWD /x\") the server answers by closing the session")
    p.add_argument("--site-202", action="store_true",
                   help="SITE CHMOD is answered 202 (superfluous at this site) and does nothing")
    p.add_argument("--chmod-three-digits", action="store_true",
                   help="SITE CHMOD takes exactly three octal digits, as some servers do (501 otherwise)")
    p.add_argument("--transfer-end-reply", choices=("silent", "dribble"), default=None,
                   help="the reply that ends a transfer never comes, or comes a byte a second, the first at once")
    p.add_argument("--dribble-reply", action="append", default=[],
                   help="a command (\"CWD\") whose replies come a byte a second, the first at once")
    p.add_argument("--list-follows-links", action="store_true",
                   help="a LIST with an option holding \"L\" lists links by their targets, as ls -L")
    p.add_argument("--dos-list", action="store_true",
                   help="LIST in the DOS style, a link to a folder shown as <DIR>")
    p.add_argument("--case-blind", action="store_true",
                   help="names match ignoring case (with --refuse SIZE: a server that tells nothing but its listing)")
    p.add_argument("--mlsd-without-size", action="store_true", help="MLSD entries carry no size fact")
    p.add_argument("--unix-mode-facts", action="store_true", help="MLSD and MLST give each entry's UNIX.mode")
    p.add_argument("--links-as-targets", action="store_true",
                   help="LIST shows every link as what it points at, a link to a folder as \"d\"")
    p.add_argument("--list-without-dot-names", action="store_true",
                   help="LIST leaves out names beginning with '.' (it ignores -a); MLSD lists them")
    p.add_argument("--fold-names", action="store_true",
                   help="names match ignoring case, trailing blanks and dots, and Unicode composition,"
                        " as on Windows servers (with --refuse SIZE: a server that tells little)")
    p.add_argument("--half-transfer", action="store_true",
                   help="RETR sends half of a file and STOR keeps half of what came; both answer 226")
    p.add_argument("--new-version-after-transfer", action="store_true",
                   help="after each RETR and rename another client saves an equal-size version, an hour newer")
    p.add_argument("--threaded", action="store_true",
                   help="a thread for each session, as most servers have, in place of one loop for all")
    p.add_argument("--rename-delay", type=float, default=0,
                   help="seconds before an RNTO is taken up, the other sessions going on meanwhile")
    p.add_argument("--syst", default=None, help="the SYST answer's text (\"Windows_NT\")")
    p.add_argument("--dele-takes-folders", action="store_true",
                   help="DELE of a folder removes it with all it holds, as some servers do")
    p.add_argument("--ascii-keeps-crlf", action="store_true",
                   help="TYPE A stores and sends a file as it is on the wire (CR LF), as Windows servers do")
    p.add_argument("--ascii-cut", action="store_true",
                   help="a RETR in TYPE A ends after as many wire bytes as the file has on disk, and a STOR in"
                        " TYPE A loses a byte for each line end it stored; both answer 226")
    p.add_argument("--size-in-ascii", action="store_true",
                   help="SIZE in TYPE A gives the size of the file on the wire")
    p.add_argument("--hold-rename-for-look", type=float, default=0,
                   help="the first RNTO onto each name waits until another session that looked at the name"
                        " sends RNFR, at most these seconds")
    p.add_argument("--lingering-close", type=float, default=0,
                   help="seconds a listing's or download's data connection waits, after its last byte, for the"
                        " client to close its side before the server closes and answers, as ProFTPD does")
    p.add_argument("--fail-after-data", action="store_true",
                   help="a listing or download sends all its data, then answers 451")
    p.add_argument("--mdtm-421-after-transfer", action="store_true",
                   help="MDTM of a file the session downloaded or renamed onto answers 421 and ends the session")
    p.add_argument("--size-421-after-transfer", action="store_true",
                   help="SIZE of a file the session downloaded or renamed onto answers 421 and ends the session")
    p.add_argument("--strict-pass", action="store_true",
                   help="PASS after any line but USER is answered 503 (bad sequence of commands)")
    p.add_argument("--pwd-names-last-part", action="store_true",
                   help="PWD names only the last part of the folder (257 \"deeper\"), no absolute path")
    p.add_argument("--pwd-style", choices=("undoubled", "unquoted", "remark", "remark-changing"), default=None,
                   help="PWD names the folder as other servers write it: between quotes with a quote in it as it"
                        " is (257 \"/q\"x\" is your current location), with no quotes at all (257 /q), with no"
                        " quotes and words after it (257 /q is the current directory.), or so with a count of the"
                        " PWDs answered after them, which no two answers share")
    p.add_argument("--home-folder", default=None, help="a folder below the root each session begins in")
    p.add_argument("--multi-line-reply", action="append", default=[],
                   help="a command (\"DELE\") whose final replies come as two lines, the second \"Done.\"")
    p.add_argument("--login-message", default=None, help="the text of the 230 reply to a log-in")
    p.add_argument("--announce-size", action="store_true",
                   help="a RETR's opening reply names the file's size: 150 Opening BINARY mode data connection"
                        " for f (n bytes).")
    p.add_argument("--vsftpd-list", action="store_true",
                   help="LIST leaves out names beginning with '.' unless its options hold \"a\", which lists"
                        " \".\" and \"..\" too, as vsftpd does")
    p.add_argument("--hold-rename-for-retr", type=float, default=0,
                   help="a RETR waits until another session's rename onto its file has come, that rename taken up"
                        " once the RETR opened the file; each wait at most these seconds")
    p.add_argument("--dots-without-dot-names", action="store_true",
                   help="LIST lists \".\" and \"..\" but leaves out every other name beginning with \".\"")
    p.add_argument("--data-425", action="store_true",
                   help="every listing and transfer is answered 425, as by a server that cannot open the data connection")
    p.add_argument("--list-cap", type=int, default=0,
                   help="LIST and MLSD stop at this many names and say so in their 226 (Pure-FTPd's cap)")
    p.add_argument("--list-end-reply", default=None,
                   help="the final reply to a whole listing, \"%%s\" in it the folder listed"
                        " ('226 Successfully transferred \"%%s\"', as FileZilla Server's)")
    p.add_argument("--dead-passive", action="store_true",
                   help="PASV and EPSV name a port a connect to is never answered at (a firewall that drops it)")
    p.add_argument("--listing-fails", default=None,
                   help="the reply to every LIST, NLST and MLSD (\"500 OOPS: ...\", as vsftpd fails)")
    p.add_argument("--unreadable", action="append", default=[],
                   help="a folder below the root CWD enters and no listing reads (a 0333 folder), answered as"
                        " --unreadable-as says")
    p.add_argument("--unreadable-as", choices=sorted(UNREADABLE_REPLIES), default="vsftpd",
                   help="whose words answer the listings of an --unreadable folder")
    p.add_argument("--command-log", default=None, help="a file each command line is appended to")
    p.add_argument("--deny-probe", action="append", default=[],
                   help="a question (SIZE, MDTM, MLST) answered \"550 ...: Operation not permitted\" for every name,"
                        " as ProFTPD under <Limit SIZE> DenyAll")
    p.add_argument("--deny-names", action="append", default=[],
                   help="the only names (fnmatch on the last part: \"*.php\") --deny-probe's questions are refused for")
    p.add_argument("--deny-words", default=None,
                   help="the words of --deny-probe's 550 after the name (default \"Operation not permitted\")")
    p.add_argument("--withhold", action="append", default=[],
                   help="a path below the root (fnmatch: \"site/*.php\", \"up/drop\") kept, with all below it, from"
                        " reading and listing, in ProFTPD's words: SIZE and MDTM 550 \"Operation not permitted\" where"
                        " it is there, \"No such file or directory\" where not; MLST 550 \"Unable to handle command\";"
                        " any name not there answered in ProFTPD's words too")
    p.add_argument("--deny-read", action="append", default=[],
                   help="a path below the root refused as --withhold refuses it, while listings show it (a rule"
                        " on *.php beside HideFiles on one name)")
    p.add_argument("--speak", choices=sorted(SERVER_WORDS), default="proftpd",
                   help="whose words --withhold, --deny-read and --upload-only answer in (a name not there, one the"
                        " user may not read), and, given, every SIZE, MDTM and MLST of a name not there")
    p.add_argument("--upload-only", action="append", default=[],
                   help="a folder below the root whose listing and downloads are refused, in --speak's words")
    p.add_argument("--others-file", action="append", default=[],
                   help="a file below the root (fnmatch: \"shared/*.txt\") another user owns in a sticky shared folder:"
                        " a rename onto it or of it, its removal, SITE CHMOD and a store onto it are refused (550)")
    p.add_argument("--generic-550", action="append", default=[],
                   help="a question (SIZE, MDTM, MLST) whose every 550 says only \"Requested action not taken.\"")
    p.add_argument("--write-after-list", action="append", default=[],
                   help="a name below the root another client stores \"theirs\" at once a listing was answered")
    p.add_argument("--grow-after-rename", action="append", default=[],
                   help="a name (its last part) another client adds a byte to once a rename onto it is done")
    p.add_argument("--slow-refused-cwd", type=float, default=0,
                   help="seconds each refused CWD is answered later than the session's last refused one (Pure-FTPd)")
    p.add_argument("--deaf-after-sessions", type=int, default=0,
                   help="once this many sessions were taken, a connect to the server waits without a reply, as at a"
                        " host that drops connection attempts")
    p.add_argument("--end-session", action="append", default=[],
                   help="\"VERB NAME[#N] HOW\": the N-th command VERB (the first by default) whose argument's last"
                        " part matches NAME (fnmatch) ends its session as the server reads it, once: HOW is"
                        " reset (the connection reset), close (closed unanswered), 421 (answered 421, then"
                        " closed), oops (answered \"500 OOPS: ...\", then closed, as vsftpd's session whose"
                        " process died), pasv-gone (PASV answered with a port that refuses, then an OOPS and the"
                        " close, as that session's process dies after its answer) or done (carried out, then"
                        " closed unanswered)")
    p.add_argument("--umask", default=None, help="the umask of the files the server makes (\"077\", as vsftpd's)")
    p.add_argument("--mode-guards", action="store_true",
                   help="a folder without the owner's write bit takes no store, rename or removal in it (550)")
    a = p.parse_args()

    auth = DummyAuthorizer()
    auth.add_user(a.user, a.password, a.root, perm="elradfmwMT", msg_login=a.login_message or "Login successful.")
    # Users of upload folders, same password: one that may not rename ("f"),
    # one that may not delete ("d"), one that may do neither, one that only
    # reads.
    auth.add_user("norename", a.password, a.root, perm="elradmwMT")
    auth.add_user("nodelete", a.password, a.root, perm="elrafmwMT")
    auth.add_user("storeonly", a.password, a.root, perm="elrawMT")
    auth.add_user("reader", a.password, a.root, perm="elr")
    auth.add_anonymous(a.root)
    for folder in a.no_list:
        os.makedirs(os.path.join(a.root, folder), exist_ok=True)
        auth.override_perm(a.user, os.path.join(a.root, folder), perm=a.no_list_perm, recursive=True)

    class Handler(FTPHandler):
        if a.size_offset:
            def ftp_SIZE(self, path):
                try:
                    size = self.run_as_current_user(self.fs.getsize, path)
                except OSError as err:
                    self.respond("550 %s." % err.strerror)
                    return
                self.respond("213 %s" % (size + a.size_offset))

    if a.hide_dot_names:
        class HidingFS(AbstractedFS):
            def listdir(self, path):
                return [n for n in AbstractedFS.listdir(self, path) if not n.startswith(".")]

        Handler.abstracted_fs = HidingFS

    renames_changed = (a.no_replace_rename or a.refuse_rename or a.rename_answers_550 or a.hang_up_after_rename
                       or a.hang_up_at_the_command_after_rename or a.squat_before_rename)
    if renames_changed:
        def ftp_RNTO(self, path):
            self._renames = getattr(self, "_renames", 0) + 1
            if self._renames in a.squat_before_rename:
                with open(path, "wb") as f:
                    f.write(b"theirs")
            if a.hang_up_at_the_command_after_rename:
                self._hang_up_next = True
            if a.hang_up_after_rename:
                answer = self.respond
                self.respond = lambda line, logfun=None: (answer(line), self.close_when_done())
                try:
                    return ftp_RNTO_answered(self, path)
                finally:
                    self.__dict__.pop("respond", None)
            return ftp_RNTO_answered(self, path)

        def ftp_RNTO_answered(self, path):
            if self._rnfr and a.no_replace_rename and os.path.lexists(path):
                self._rnfr = None
                self.respond("550 Cannot create a file when that file already exists.")
                return
            if self._rnfr and self._renames in a.refuse_rename:
                self._rnfr = None
                self.respond("550 Rename refused by the test server.")
                return
            if not a.rename_answers_550:
                return FTPHandler.ftp_RNTO(self, path)
            # Done, and then answered as refused.
            done = self.respond
            before = self.__dict__.get("respond")
            self.respond = lambda line, logfun=None: done("550 Rename failed." if line.startswith("250") else line)
            try:
                return FTPHandler.ftp_RNTO(self, path)
            finally:
                if before is None:
                    del self.respond
                else:
                    self.respond = before

        Handler.ftp_RNTO = ftp_RNTO

    if a.no_dot_names:
        file_commands = {"STOR", "APPE", "RETR", "DELE", "SIZE", "MDTM", "RNFR", "RNTO", "MKD", "RMD"}

        def pre_process_command(self, line, cmd, arg):
            if cmd in file_commands and os.path.basename(arg.rstrip("/")).startswith("."):
                self.respond("550 Prohibited file name.")
                return
            return FTPHandler.pre_process_command(self, line, cmd, arg)

        Handler.pre_process_command = pre_process_command

    if a.hide:
        hidden = {os.path.normpath(os.path.join(a.root, name)) for name in a.hide}
        listing_fs = Handler.abstracted_fs

        class HideFS(listing_fs):
            def listdir(self, path):
                names = listing_fs.listdir(self, path)
                return [n for n in names if os.path.normpath(os.path.join(path, n)) not in hidden]

        Handler.abstracted_fs = HideFS

    if a.rename_copies:
        renaming_fs = Handler.abstracted_fs

        class CopyingFS(renaming_fs):
            def rename(self, src, dst):
                shutil.copyfile(src, dst)
                raise OSError(errno.EPERM, "Rename failed")

        Handler.abstracted_fs = CopyingFS

    if a.hang_up_on:
        processing = Handler.pre_process_command

        def hang_up(self, line, cmd, arg):
            if line in a.hang_up_on:
                self.close()
                return
            return processing(self, line, cmd, arg)

        Handler.pre_process_command = hang_up

    if a.hang_up_at_the_command_after_rename:
        # The session ends only once the client has sent its next command,
        # so the client cannot see the close before it asks.
        answering = Handler.pre_process_command

        def hang_up_after_rename(self, line, cmd, arg):
            if getattr(self, "_hang_up_next", False):
                self.close()
                return
            return answering(self, line, cmd, arg)

        Handler.pre_process_command = hang_up_after_rename

    if a.site_202:
        def ftp_SITE_CHMOD(self, path, mode):
            self.respond("202 Command not implemented, superfluous at this site.")

        Handler.ftp_SITE_CHMOD = ftp_SITE_CHMOD

    if a.chmod_three_digits:
        def ftp_SITE_CHMOD(self, path, mode):
            if len(mode) != 3:
                self.respond("501 Invalid SITE CHMOD format.")
                return
            return FTPHandler.ftp_SITE_CHMOD(self, path, mode)

        Handler.ftp_SITE_CHMOD = ftp_SITE_CHMOD

    if a.transfer_end_reply:
        answer = Handler.respond

        def respond(self, resp, *args, **kwargs):
            if resp.startswith(("125", "150")):
                self._transfer_open = True
                return answer(self, resp, *args, **kwargs)
            if not getattr(self, "_transfer_open", False):
                return answer(self, resp, *args, **kwargs)
            self._transfer_open = False
            if a.transfer_end_reply == "silent":
                return
            push_slowly(self, resp + "\r\n")

        Handler.respond = respond

    if a.dribble_reply:
        dribbled = {verb.upper() for verb in a.dribble_reply}
        before_command = Handler.pre_process_command
        plain_answer = Handler.respond

        def note_command(self, line, cmd, arg):
            self._dribbling = cmd in dribbled
            return before_command(self, line, cmd, arg)

        def dribble(self, resp, *args, **kwargs):
            if not getattr(self, "_dribbling", False):
                return plain_answer(self, resp, *args, **kwargs)
            self._dribbling = False
            push_slowly(self, resp + "\r\n")

        Handler.pre_process_command = note_command
        Handler.respond = dribble

    if a.break_upload or a.quota:
        def usage():
            total = 0
            for folder, _, files in os.walk(a.root):
                for name in files:
                    try:
                        total += os.lstat(os.path.join(folder, name)).st_size
                    except OSError:
                        pass
            return total

        class BreakingDTP(DTPHandler):
            def handle_read(self):
                if a.quota and getattr(self, "_before", None) is None:
                    self._before = usage()  # the stored file is still empty
                DTPHandler.handle_read(self)
                if self._closed or not self.receive:
                    return
                if a.quota and self._before + self.tot_bytes_received > a.quota:
                    self._resp = ("552 Quota exceeded.", lambda *x: None)
                    self.close()
                    return
                if not a.break_upload or self.tot_bytes_received < 65536:
                    return
                if a.break_upload == "data":
                    self._resp = ("426 Transfer broken off by the test server.", lambda *x: None)
                    self.close()
                else:
                    self.cmd_channel.close()

            handle_read_event = handle_read

        Handler.dtp_handler = BreakingDTP
    if a.case_blind:
        add_case_blind(Handler)
    if a.mlsd_without_size:
        add_mlsd_without_size(Handler)
    if a.unix_mode_facts:
        add_unix_mode_facts(Handler)
    if a.upload_rate or a.upload_reply_delay:
        slow_line(Handler, a.upload_rate, a.upload_reply_delay)
    if a.idle_timeout:
        Handler.timeout = a.idle_timeout
    if a.idle_421:
        idle_421(Handler, a.idle_421, a.threaded)
    if a.list_follows_links or a.dos_list:
        list_styles(Handler, a.list_follows_links, a.dos_list)
    if a.links_as_targets:
        add_links_as_targets(Handler)
    if a.list_without_dot_names:
        add_list_without_dot_names(Handler)
    if a.fold_names:
        add_fold_names(Handler)
    if a.half_transfer:
        add_half_transfer(Handler)
    if a.new_version_after_transfer:
        add_new_version_after_transfer(Handler)
    if a.mdtm_421_after_transfer:
        add_421_after_transfer(Handler, "MDTM")
    if a.size_421_after_transfer:
        add_421_after_transfer(Handler, "SIZE")
    if a.rename_delay:
        delay_renames(Handler, a.rename_delay)
    if a.lingering_close or a.fail_after_data:
        lingering_close(Handler, a.lingering_close, a.fail_after_data)
    if a.ascii_keeps_crlf or a.ascii_cut or a.size_in_ascii:
        ascii_styles(Handler, a.ascii_keeps_crlf, a.ascii_cut, a.size_in_ascii)
    if a.dele_takes_folders:
        def ftp_DELE(self, path):
            if os.path.isdir(path) and not os.path.islink(path):
                shutil.rmtree(path)
                self.respond("250 File removed.")
                return
            return FTPHandler.ftp_DELE(self, path)

        Handler.ftp_DELE = ftp_DELE
    if a.strict_pass:
        add_strict_pass(Handler)
    if a.pwd_names_last_part:
        def ftp_PWD(self, line):
            last = self.fs.cwd.rstrip("/").rpartition("/")[2] or "/"
            self.respond('257 "%s" is the current directory.' % last.replace('"', '""'))

        Handler.ftp_PWD = ftp_PWD
    if a.pwd_style:
        def ftp_PWD(self, line):
            if a.pwd_style == "undoubled":
                self.respond('257 "%s" is your current location' % self.fs.cwd)
            elif a.pwd_style == "unquoted":
                self.respond("257 %s" % self.fs.cwd)
            elif a.pwd_style == "remark":
                self.respond("257 %s is the current directory." % self.fs.cwd)
            else:
                self._pwds = getattr(self, "_pwds", 0) + 1
                self.respond("257 %s is the current directory (%d)." % (self.fs.cwd, self._pwds))

        Handler.ftp_PWD = ftp_PWD
    if a.home_folder:
        def on_login(self, username):
            self.fs.cwd = "/" + a.home_folder.strip("/")

        Handler.on_login = on_login
    if a.multi_line_reply:
        answer = Handler.respond
        before_multi = Handler.pre_process_command

        def note_verb(self, line, cmd, arg):
            self._multi = cmd in a.multi_line_reply
            return before_multi(self, line, cmd, arg)

        def respond(self, resp, *args, **kwargs):
            if getattr(self, "_multi", False) and resp[:1] in "2345":
                self._multi = False
                resp = "%s-%s\r\n%s Done." % (resp[:3], resp[4:], resp[:3])
            return answer(self, resp, *args, **kwargs)

        Handler.pre_process_command = note_verb
        Handler.respond = respond
    if a.announce_size:
        add_announced_size(Handler)
    if a.syst:
        def ftp_SYST(self, line):
            self.respond("215 " + a.syst)

        Handler.ftp_SYST = ftp_SYST
    if a.hold_rename_for_look:
        hold_renames_for_look(Handler, a.hold_rename_for_look)
    if a.vsftpd_list:
        add_vsftpd_list(Handler)
    if a.hold_rename_for_retr:
        hold_renames_for_retr(Handler, a.hold_rename_for_retr)
    if a.mode_guards:
        add_mode_guards(Handler)
    if a.dots_without_dot_names:
        add_dots_without_dot_names(Handler)
    if a.data_425:
        transfers = {"LIST", "NLST", "MLSD", "RETR", "STOR", "APPE", "STOU"}
        taking = Handler.pre_process_command

        def no_data(self, line, cmd, arg):
            if cmd in transfers:
                self.respond("425 Can't open data connection.")
                return
            return taking(self, line, cmd, arg)

        Handler.pre_process_command = no_data
    if a.listing_fails:
        listing = Handler.pre_process_command

        def fail_listing(self, line, cmd, arg):
            if cmd in ("LIST", "NLST", "MLSD"):
                self.respond(a.listing_fails)
                return
            return listing(self, line, cmd, arg)

        Handler.pre_process_command = fail_listing
    if a.dead_passive:
        add_dead_passive(Handler)
    if a.list_end_reply:
        add_list_end_reply(Handler, a.list_end_reply)
    if a.list_cap:
        add_list_cap(Handler, a.list_cap)
    if a.unreadable:
        add_unreadable(Handler, a.root, a.unreadable, a.unreadable_as)
    if a.deny_probe:
        deny_probes(Handler, {verb.upper() for verb in a.deny_probe}, a.deny_words, a.deny_names)
    if a.withhold or a.deny_read or a.speak != "proftpd":
        withhold(Handler, a.root, a.withhold, a.deny_read, a.speak)
    if a.upload_only:
        upload_only(Handler, a.root, a.upload_only, a.speak)
    if a.others_file:
        others_files(Handler, a.root, a.others_file)
    if a.generic_550:  # after the hooks that answer a question, so it words their 550 too
        generic_550(Handler, {verb.upper() for verb in a.generic_550})
    if a.grow_after_rename:
        grow_after_rename(Handler, set(a.grow_after_rename))
    if a.slow_refused_cwd:
        slow_refused_cwd(Handler, a.slow_refused_cwd)
    if a.write_after_list:
        write_after_listing(Handler, a.root, a.write_after_list)
    if a.deaf_after_sessions:
        deaf_after_sessions(Handler, a.deaf_after_sessions)
    if a.umask:
        os.umask(int(a.umask, 8))
    if a.end_session:
        end_sessions(Handler, a.end_session)
    if a.command_log:
        log_commands(Handler, a.command_log)
    Handler.authorizer = auth
    # Names pass as bytes, as on most Unix servers: a Shift_JIS name on the
    # wire is a Shift_JIS name on disk.
    Handler.unicode_errors = "surrogateescape"

    # Replies that name such a path (CWD, PWD) go back as the same bytes.
    def push(self, data):
        if isinstance(data, str):
            data = data.encode("utf8", "surrogateescape")
        return asynchat_push(self, data)

    asynchat_push = sys.modules["asynchat"].async_chat.push
    Handler.push = push
    if a.reply_delay:
        delay_replies(Handler, a.reply_delay)
    Handler.banner = "vesk2 test server ready."
    if a.masquerade:
        Handler.masquerade_address = a.masquerade
    if a.no_mlst:
        Handler.proto_cmds = {k: v for k, v in FTPHandler.proto_cmds.items() if k not in ("MLSD", "MLST")}

    if a.refuse:
        Handler.proto_cmds = {k: v for k, v in Handler.proto_cmds.items() if k not in a.refuse}
    server = (ThreadedFTPServer if a.threaded else FTPServer)(("127.0.0.1", 0), Handler)
    server.max_cons = 64
    print("PORT %d" % server.address[1], flush=True)

    def watch_stdin():
        sys.stdin.read()
        os._exit(0)

    threading.Thread(target=watch_stdin, daemon=True).start()
    server.serve_forever(timeout=0.5, handle_exit=True)


if __name__ == "__main__":
    main()
