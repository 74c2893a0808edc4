"""A small scripted FTP server for the tests, on 127.0.0.1 and a free port,
bytes passed as they are whatever TYPE says. Its folder /evil lists names
that try to leave the folder they are listed in ("../x", "/etc/x", ...)
beside one ordinary file, served as b"evil\\n"; /text holds a.txt and b.bin
with CR LF line ends. A file stored (STOR) goes into the --store folder
under its last name segment; /up is where it goes.

Hostile turns of its own:
  --greetings K1,K2,...  the greeting of the n-th connection (the last one
                         repeats): "normal"; "slow-1xx", a "120" line every
                         0.2 s; "many-1xx", a hundred "120" lines, then 220;
                         "busy", "421 Too many users" and the session closed
  SITE HUGE              a multi-line reply of about 1.2 MB in 4000-byte lines
  --long N               the folder /long lists N files, "f0" onwards (default 0)
  --echo-pass            after the log-in, PASS and ACCT are refused with
                         an echo of the line cut to ten characters, and
                         one broken over two lines
  PWD                    quotes the folder (its quotes doubled) and a word
                         of its comment: 257 "/x" is your "current" directory;
                         the folder '/say "hi"' is there to show it
  /longline              a folder listing one name of 100,000 characters
  PORT                   before each data connection a stranger (127.0.0.9)
                         connects first and sends a listing naming
                         "stranger.txt"; for the folder /alone only it
                         comes, and the listing is reported done

  --prelim N             DELE, RMD, RNTO and SITE answer N "150 working"
                         lines before their final reply (550 for a name
                         that starts with "no"), and LIST sends N "125 still
                         preparing" lines before its 226
  --list-no-150          LIST sends its listing with no 150 first, then 226
  --echo-login SHAPE     PASS at the log-in is answered with an echo of the
                         password: whole, capitals, split, cut, bare (cut
                         and split, no verb) in a 530; welcome in a 230
  --endless-reply        LIST answers "150-" lines and SITE ENDLESS "200-"
                         lines, one every 0.2 s for 30 s, never the last one
  --active-425 SECONDS   in active mode LIST, RETR and STOR answer 150 and,
                         SECONDS later, 425 without ever connecting
  --idle-421 SECONDS     a session idle that long after a command is told
                         "421 Timeout." and closed
  --say-password         the idle 421 quotes the session's password, and
                         SITE KICK is answered so ("421 Kicked, password
                         ...") and the session closed

Prints "PORT <n>" once it listens and exits when its standard input closes.
"""
import os
import socket
import sys
import threading
import time

LISTINGS = {
    "/": ["drwxr-xr-x 1 u g 0 Jan 01 2024 evil", "drwxr-xr-x 1 u g 0 Jan 01 2024 text"],
    "/evil": [
        "-rw-r--r-- 1 u g 5 Jan 01 2024 ../x",
        "-rw-r--r-- 1 u g 5 Jan 01 2024 /etc/x",
        "-rw-r--r-- 1 u g 5 Jan 01 2024 a/../../y",
        "-rw-r--r-- 1 u g 5 Jan 01 2024 ..",
        "drwxr-xr-x 1 u g 0 Jan 01 2024 ../up",
        "-rw-r--r-- 1 u g 5 Jan 01 2024 ok.txt",
    ],
    "/alone": [],
    '/say "hi"': [],
    "/up": [],  # what is stored, listed as it stands
    "/long": [],
    "/longline": ["-rw-r--r-- 1 u g 5 Jan 01 2024 " + "n" * 100000],
    "/text": [
        "-rw-r--r-- 1 u g 8 Jan 01 2024 a.txt",
        "-rw-r--r-- 1 u g 8 Jan 01 2024 b.bin",
    ],
}
DATA = b"evil\n"
TEXT = b"l1\r\nl2\r\n"
STORE = None
LONG = 0
ECHO_PASS = False


def content(path):
    return TEXT if path.startswith("/text/") else DATA


def stored(path):
    return os.path.join(STORE, os.path.basename(path)) if STORE else os.devnull


STRANGER = b"-rw-r--r-- 1 u g 5 Jan 01 2024 stranger.txt\r\n"


def send_long(c):
    # Made as it goes: ten million lines would not fit in memory at once.
    for start in range(0, LONG, 10000):
        lines = ("-rw-r--r-- 1 u g 5 Jan 01 2024 f%d\r\n" % i for i in range(start, min(start + 10000, LONG)))
        c.sendall("".join(lines).encode("latin-1"))


def connect_from(source, target):
    c = socket.socket()
    c.settimeout(10)
    c.bind((source, 0))
    c.connect(target)
    return c


def greet(say, kind):
    """The greeting of kind; False where the session ends with it."""
    if kind == "busy":
        say("421 Too many users, try later.")
        return False
    if kind == "slow-1xx":
        for _ in range(600):  # two minutes at most
            say("120 ready soon")
            time.sleep(0.2)
    elif kind == "many-1xx":
        for _ in range(100):
            say("120 ready soon")
    say("220 scripted")
    return True


# --- Preliminary replies and a listing without its 150 ------------------------
PRELIM = 0
LIST_NO_150 = False


def prelim_turn(verb, arg, say):
    """Answers DELE, RMD, RNTO and SITE after PRELIM preliminary replies."""
    if not PRELIM or verb not in ("DELE", "RMD", "RNTO", "SITE"):
        return False
    for _ in range(PRELIM):
        say("150 working")
    if os.path.basename(arg.split(" ")[-1]).startswith("no"):
        say("550 refused")
    else:
        say({"DELE": "250 deleted", "RMD": "250 removed", "RNTO": "250 renamed", "SITE": "200 done"}[verb])
    return True


def prelim_args(argv):
    global PRELIM, LIST_NO_150
    LIST_NO_150 = "--list-no-150" in argv
    argv = [x for x in argv if x != "--list-no-150"]
    if "--prelim" in argv:
        i = argv.index("--prelim")
        PRELIM = int(argv[i + 1])
        argv = argv[:i] + argv[i + 2:]
    return argv


# --- A password echoed in the log-in's reply ---------------------------------
ECHO_LOGIN = None


def echo_login(pw):
    """The reply lines to PASS at the log-in, echoing pw in shape ECHO_LOGIN."""
    return {
        "whole": ["530 Login incorrect for PASS " + pw],
        "capitals": ["530 " + pw.upper() + " rejected"],
        "split": ["530-Login incorrect for PASS " + pw[:3], " " + pw[3:] + " was given", "530 end"],
        "cut": ["530 not understood: 'PASS " + pw[:4]],
        "bare": ["530-bad " + pw[:3], "530 " + pw[3:] + "?"],
        "welcome": ["230-Hello, " + pw + "!", "230-" + pw.upper()[:4] + " is weak", "230 in"],
    }[ECHO_LOGIN]


def echo_login_args(argv):
    global ECHO_LOGIN
    if "--echo-login" in argv:
        i = argv.index("--echo-login")
        ECHO_LOGIN = argv[i + 1]
        argv = argv[:i] + argv[i + 2:]
    return argv


# --- Replies without end, a refusal instead of the data, a 421 unasked ------
ENDLESS_REPLY = False
ACTIVE_425 = None
IDLE_421 = None


def endless_turn(verb, arg, say):
    """A multi-line reply to LIST (preliminary) or SITE ENDLESS (final)
    whose last line never comes."""
    if not ENDLESS_REPLY or not (verb == "LIST" or (verb == "SITE" and arg.upper() == "ENDLESS")):
        return False
    try:
        say(("150" if verb == "LIST" else "200") + "-working")
        for _ in range(150):  # 30 s at most
            time.sleep(0.2)
            say(" still working")
    except OSError:
        pass  # the client has gone
    return True


def active_425_turn(verb, active, say):
    """A transfer in active mode answered 150, then 425: no data connection."""
    if ACTIVE_425 is None or active is None or verb not in ("LIST", "RETR", "STOR"):
        return False
    say("150 opening data connection")
    time.sleep(ACTIVE_425)
    say("425 Can't open data connection.")
    return True


SAY_PASSWORD = False


class Idle421:
    """Tells a session idle for IDLE_421 seconds after a command that it
    timed out, and closes it."""

    def __init__(self, conn, say):
        self.conn, self.say, self.timer = conn, say, None
        self.password = ""

    def touch(self):
        if IDLE_421 is None:
            return
        if self.timer:
            self.timer.cancel()
        self.timer = threading.Timer(IDLE_421, self.expire)
        self.timer.daemon = True
        self.timer.start()

    def expire(self):
        try:
            if SAY_PASSWORD:
                self.say("421 Timeout for the session with password " + self.password + ".")
            else:
                self.say("421 Timeout.")
            self.conn.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass


def reply_args(argv):
    global ENDLESS_REPLY, ACTIVE_425, IDLE_421
    ENDLESS_REPLY = "--endless-reply" in argv
    argv = [x for x in argv if x != "--endless-reply"]
    for flag in ("--active-425", "--idle-421"):
        if flag in argv:
            i = argv.index(flag)
            if flag == "--active-425":
                ACTIVE_425 = float(argv[i + 1])
            else:
                IDLE_421 = float(argv[i + 1])
            argv = argv[:i] + argv[i + 2:]
    return argv


def serve(conn, greeting):
    f = conn.makefile("rb")
    cwd = "/"
    pasv = None
    active = None
    rename_from = ""
    logged_in = False

    def say(text):
        conn.sendall((text + "\r\n").encode("latin-1"))

    def data_conn(path=""):
        if active is None:
            c, _ = pasv.accept()
            return c
        stranger = connect_from("127.0.0.9", active)
        stranger.sendall(STRANGER)
        stranger.close()
        if path == "/alone":
            return None
        return connect_from("127.0.0.1", active)

    try:
        if not greet(say, greeting):
            f.close()
            conn.close()
            return
    except OSError:
        return
    idle = Idle421(conn, say)
    for raw in f:
        line = raw.decode("latin-1").rstrip("\r\n")
        verb, _, arg = line.partition(" ")
        verb = verb.upper()
        idle.touch()
        if prelim_turn(verb, arg, say):
            continue
        if endless_turn(verb, arg, say) or active_425_turn(verb, active, say):
            continue
        if verb == "PASS" and ECHO_LOGIN and not logged_in:
            reply = echo_login(arg)
            logged_in = reply[-1].startswith("230")
            for text in reply:
                say(text)
            continue
        if verb == "USER":
            say("331 password")
        elif verb in ("PASS", "ACCT") and ECHO_PASS and logged_in:
            say("530-first10: " + line[:10])
            say("530-'" + line[:9])
            say("530 " + line[9:] + "' not understood")
        elif verb == "PASS":
            logged_in = True
            idle.password = arg
            say("230 in")
        elif verb == "SYST":
            say("215 UNIX Type: L8")
        elif verb == "PWD":
            say('257 "%s" is your "current" directory' % cwd.replace('"', '""'))
        elif verb == "CWD":
            path = arg if arg.startswith("/") else (cwd.rstrip("/") + "/" + arg)
            path = path.rstrip("/") or "/"
            if path in LISTINGS:
                cwd = path
                say("250 ok")
            else:
                say("550 no such folder")
        elif verb == "TYPE":
            say("200 type")
        elif verb == "PASV":
            if pasv:
                pasv.close()
            pasv = socket.socket()
            pasv.bind(("127.0.0.1", 0))
            pasv.listen(1)
            port = pasv.getsockname()[1]
            say("227 Entering Passive Mode (127,0,0,1,%d,%d)" % (port // 256, port % 256))
            active = None
        elif verb == "EPSV":
            say("500 no")
        elif verb == "PORT":
            n = [int(x) for x in arg.split(",")]
            active = ("%d.%d.%d.%d" % tuple(n[:4]), n[4] * 256 + n[5])
            say("200 port")
        elif verb == "LIST":
            if not LIST_NO_150:
                say("150 listing")
            c = data_conn(cwd)
            if c is None:
                say("226 done")
                continue
            try:
                if cwd == "/long":
                    send_long(c)
                else:
                    lines = LISTINGS.get(cwd, [])
                    if cwd == "/up" and STORE:
                        lines = ["-rw-r--r-- 1 u g %d Jan 01 2024 %s" % (os.path.getsize(os.path.join(STORE, n)), n)
                                 for n in sorted(os.listdir(STORE))]
                    c.sendall(("\r\n".join(lines) + "\r\n").encode("latin-1"))
            except OSError:
                pass  # the client stopped reading
            c.close()
            for _ in range(PRELIM):
                say("125 still preparing")
            say("226 done")
        elif verb == "SITE" and arg.upper() == "KICK" and SAY_PASSWORD:
            say("421 Kicked, password " + idle.password + ".")
            break
        elif verb == "SITE" and arg.upper() == "HUGE":
            try:
                for i in range(300):
                    say("200-" + "x" * 3996)
                say("200 end")
            except OSError:
                break
        elif verb == "SIZE":
            if arg.startswith("/up"):
                if os.path.exists(stored(arg)):
                    say("213 %d" % os.path.getsize(stored(arg)))
                else:
                    say("550 no such file")
            else:
                say("213 %d" % len(content(arg)))
        elif verb == "MDTM":
            if arg.startswith("/up") and not os.path.exists(stored(arg)):
                say("550 no such file")
            else:
                say("213 20240101000000")
        elif verb == "RETR":
            say("150 sending")
            c = data_conn()
            c.sendall(content(arg))
            c.close()
            say("226 done")
        elif verb == "STOR":
            say("150 receiving")
            c = data_conn()
            with open(stored(arg), "wb") as out:
                while True:
                    chunk = c.recv(65536)
                    if not chunk:
                        break
                    out.write(chunk)
            c.close()
            say("226 stored")
        elif verb == "RNFR":
            rename_from = arg
            say("350 ready")
        elif verb == "RNTO":
            os.replace(stored(rename_from), stored(arg))
            say("250 renamed")
        elif verb == "DELE":
            if os.path.exists(stored(arg)):
                os.remove(stored(arg))
            say("250 deleted")
        elif verb == "MKD":
            say('257 "%s" made' % arg)
        elif verb == "QUIT":
            say("221 bye")
            break
        else:
            say("502 not here")
    conn.close()


def main():
    global STORE, LONG, ECHO_PASS, SAY_PASSWORD
    ECHO_PASS = "--echo-pass" in sys.argv[1:]
    SAY_PASSWORD = "--say-password" in sys.argv[1:]
    argv = [x for x in sys.argv[1:] if x not in ("--echo-pass", "--say-password")]
    argv = prelim_args(argv)
    argv = echo_login_args(argv)
    argv = reply_args(argv)
    args = dict(zip(argv[0::2], argv[1::2]))
    STORE = args.get("--store")
    LONG = int(args.get("--long", "0"))
    greetings = args.get("--greetings", "normal").split(",")
    s = socket.socket()
    s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    s.bind(("127.0.0.1", 0))
    s.listen(4)
    print("PORT %d" % s.getsockname()[1], flush=True)

    def watch_stdin():
        sys.stdin.read()
        os._exit(0)

    threading.Thread(target=watch_stdin, daemon=True).start()
    count = 0
    while True:
        conn, _ = s.accept()
        greeting = greetings[min(count, len(greetings) - 1)]
        count += 1
        threading.Thread(target=serve, args=(conn, greeting), daemon=True).start()


if __name__ == "__main__":
    main()
