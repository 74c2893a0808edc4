"""A small scripted FTP server for the tests: one client at a time, passive
mode only, on 127.0.0.1 and a free port. Its folder /evil lists names that
try to leave the folder they are listed in ("../x", "/etc/x", ...) beside
one ordinary file. Every file it serves holds b"evil\\n".

Prints "PORT <n>" once it listens and exits when its standard input closes.
"""
import os
import socket
import sys
import threading

LISTINGS = {
    "/": ["drwxr-xr-x 1 u g 0 Jan 01 2024 evil"],
    "/evil": [
        "-rw-r--r-- 1 u g 5 Jan 01 2024 ../x",
        "-rw-r--r-- 1 u g 5 Jan 01 2024 /etc/x",
        "-rw-r--r-- 1 u g 5 Jan 01 2024 a/../../y",
        "-rw-r--r-- 1 u g 5 Jan 01 2024 ..",
        "drwxr-xr-x 1 u g 0 Jan 01 2024 ../up",
        "-rw-r--r-- 1 u g 5 Jan 01 2024 ok.txt",
    ],
}
DATA = b"evil\n"


def serve(conn):
    f = conn.makefile("rb")
    cwd = "/"
    pasv = None

    def say(text):
        conn.sendall((text + "\r\n").encode("latin-1"))

    def data_conn():
        c, _ = pasv.accept()
        return c

    say("220 scripted")
    for raw in f:
        line = raw.decode("latin-1").rstrip("\r\n")
        verb, _, arg = line.partition(" ")
        verb = verb.upper()
        if verb == "USER":
            say("331 password")
        elif verb == "PASS":
            say("230 in")
        elif verb == "SYST":
            say("215 UNIX Type: L8")
        elif verb == "PWD":
            say('257 "%s"' % cwd)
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
        elif verb == "EPSV":
            say("500 no")
        elif verb == "LIST":
            say("150 listing")
            c = data_conn()
            c.sendall(("\r\n".join(LISTINGS.get(cwd, [])) + "\r\n").encode("latin-1"))
            c.close()
            say("226 done")
        elif verb == "SIZE":
            say("213 %d" % len(DATA))
        elif verb == "MDTM":
            say("213 20240101000000")
        elif verb == "RETR":
            say("150 sending")
            c = data_conn()
            c.sendall(DATA)
            c.close()
            say("226 done")
        elif verb == "QUIT":
            say("221 bye")
            break
        else:
            say("502 not here")
    conn.close()


def main():
    s = socket.socket()
    s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    s.bind(("127.0.0.1", 0))
    s.listen(4)
    print("PORT %d" % s.getsockname()[1], flush=True)

    def watch_stdin():
        sys.stdin.read()
        os._exit(0)

    threading.Thread(target=watch_stdin, daemon=True).start()
    while True:
        conn, _ = s.accept()
        threading.Thread(target=serve, args=(conn,), daemon=True).start()


if __name__ == "__main__":
    main()
