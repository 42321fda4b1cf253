"""A local FTP server for the problem-report tests, on 127.0.0.1 and a free port.

usage: report_ftp_server.py MODE ROOT PORT_FILE
  accept        anonymous uploads into ROOT/incoming/support/v12
  refuse-login  no anonymous login
  full-disk     every write of an upload fails with "No space left on device"
  no-folder     the upload folder does not exist
  silent        accepts connections and never says a word
The port is written to PORT_FILE once the server listens.
"""
import errno
import os
import socket
import warnings
import sys


def announce(port, port_file):
    with open(port_file + ".tmp", "w") as f:
        f.write(str(port))
    os.rename(port_file + ".tmp", port_file)


def main():
    warnings.filterwarnings("ignore")
    mode, root, port_file = sys.argv[1:4]
    if mode == "silent":
        listener = socket.socket()
        listener.bind(("127.0.0.1", 0))
        listener.listen(8)
        announce(listener.getsockname()[1], port_file)
        held = []
        while True:
            conn, _ = listener.accept()
            held.append(conn)

    from pyftpdlib.authorizers import DummyAuthorizer
    from pyftpdlib.filesystems import AbstractedFS
    from pyftpdlib.handlers import FTPHandler
    from pyftpdlib.servers import FTPServer
    import logging
    logging.basicConfig(level=logging.WARNING)

    authorizer = DummyAuthorizer()
    if mode == "refuse-login":
        authorizer.add_user("someone", "not-anonymous", root, perm="elradfmw")
    else:
        authorizer.add_anonymous(root, perm="elradfmw")
    if mode != "no-folder":
        os.makedirs(os.path.join(root, "incoming", "support", "v12"), exist_ok=True)

    class FullFile:
        def __init__(self, f):
            self.f = f
            self.name = f.name
            self.closed = False

        def write(self, data):
            raise OSError(errno.ENOSPC, os.strerror(errno.ENOSPC))

        def close(self):
            self.closed = True
            self.f.close()

    class FullFS(AbstractedFS):
        def open(self, filename, mode):
            return FullFile(super().open(filename, mode))

    class Handler(FTPHandler):
        pass

    Handler.authorizer = authorizer
    if mode == "full-disk":
        Handler.abstracted_fs = FullFS
    server = FTPServer(("127.0.0.1", 0), Handler)
    announce(server.address[1], port_file)
    server.serve_forever()


if __name__ == "__main__":
    main()
