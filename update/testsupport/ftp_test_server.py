"""A loopback FTP server for the update suite's tests, with the faults a real update server shows:
folders whose files are listed but not sent (550 on RETR), and a slow line."""
import argparse
import logging
import os
import threading
import time

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, ThrottledDTPHandler
from pyftpdlib.servers import FTPServer

parser = argparse.ArgumentParser()
parser.add_argument("--host", default="127.0.0.1")
parser.add_argument("--port", type=int, required=True)
parser.add_argument("--root", required=True)
parser.add_argument("--user", required=True)
parser.add_argument("--password", required=True)
parser.add_argument("--no-retrieve", action="append", default=[],
                    help="a folder below the root whose files are listed but never sent")
parser.add_argument("--send-limit", type=int, default=0, help="bytes per second sent to the client")
args = parser.parse_args()
logging.basicConfig(level=logging.WARNING)

authorizer = DummyAuthorizer()
authorizer.add_user(args.user, args.password, args.root, perm="elradfmw")
for folder in args.no_retrieve:
    authorizer.override_perm(args.user, os.path.realpath(os.path.join(args.root, folder)), "el", recursive=True)

handler = FTPHandler
handler.authorizer = authorizer
if args.send_limit > 0:
    dtp = ThrottledDTPHandler
    dtp.write_limit = args.send_limit
    handler.dtp_handler = dtp


def end_with_the_test():
    """A test program that is killed (a time-out, a crash) cannot stop its server: the server ends by itself
    once the program that started it is gone, instead of serving the test's folder on and on."""
    parent = os.getppid()
    while os.getppid() == parent:
        time.sleep(0.5)
    os._exit(0)


threading.Thread(target=end_with_the_test, daemon=True).start()
FTPServer((args.host, args.port), handler).serve_forever()
