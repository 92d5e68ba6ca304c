#!/usr/bin/env python3
"""Time and memory of the vorn binary against hostile answers of the test hub.

    python3 bench/hostile_replies.py [VORN_BINARY] [CASE...]

For each case: the line vorn printed, its exit status, the elapsed and CPU
seconds and the peak resident memory (from /usr/bin/time -v), next to the
goal for a reply of that size: 2 s of CPU and 4 times its size plus 32 MiB.
Runs only against the loopback hub; needs /usr/bin/time (Debian: time).
"""

import os
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.normpath(os.path.join(HERE, ".."))
sys.path.insert(0, os.path.join(REPO, "tests", "hub"))
from hubctl import run_hub  # noqa: E402

EXAMPLE = os.path.join(REPO, "examples", "IT01234567890_FPR99.xml")
MIB = 1 << 20

ENV_OPEN = '<s:Envelope xmlns:s="http://schemas.xmlsoap.org/soap/envelope/"><s:Body>'
RESULT_OPEN = ('<InviaDocumentoRawResponse xmlns="http://tempuri.org/"><InviaDocumentoRawResult>'
               '<Success>false</Success>')
RESULT_CLOSE = '</InviaDocumentoRawResult></InviaDocumentoRawResponse></s:Body></s:Envelope>'


def repeat(head, unit, count, tail):
    return {"status": 200, "headers": {"Content-Type": "text/xml"},
            "body_repeat": {"head": head, "unit": unit, "count": count, "tail": tail}}


CASES = {
    # The hub's ordinary answers.
    "accepted": "accepted",
    "rejected": "rejected",
    # 60 MiB of empty elements.
    "empty-elements-60MiB": repeat(ENV_OPEN + RESULT_OPEN, "<a/>", 60 * MIB // 4,
                                   RESULT_CLOSE),
    # 100,000 attributes on one element (about 1 MB).
    "attributes-100000": repeat(ENV_OPEN + RESULT_OPEN + "<x", ' a{n}=""', 100000,
                                "/>" + RESULT_CLOSE),
    # The most a reply may hold: just under the node limit, as empty elements.
    "empty-elements-99990": repeat(ENV_OPEN + RESULT_OPEN, "<a/>", 99990, RESULT_CLOSE),
    # 190 elements with 256 attributes each (just under the node limit).
    "attributes-256x190": repeat(ENV_OPEN + RESULT_OPEN,
                                 "<x " + " ".join('a%d="v"' % i for i in range(256)) + "/>",
                                 190, RESULT_CLOSE),
    # 190 nested elements declaring 128 namespaces each, with 128 prefixed
    # attributes each whose prefixes are declared at the top (about 1 MB).
    "namespaces-190x128": repeat(
        ENV_OPEN + RESULT_OPEN,
        "<e " + " ".join('xmlns:p{n}_%d="u"' % k for k in range(128)) + " " +
        " ".join('p0_%d:a%d="v"' % (k, k) for k in range(128)) + ">", 190,
        "</e>" * 190 + RESULT_CLOSE),
    # A 60 MiB Xml text (shown on the console, as the reply says Success false).
    "xml-text-60MiB": repeat(ENV_OPEN + RESULT_OPEN + "<Xml>", "x", 60 * MIB,
                             "</Xml>" + RESULT_CLOSE),
    # One byte every two seconds.
    "trickle": {"preset": "accepted", "drip": 2.0},
    "conflicting-lengths": {"raw": "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\n"
                                   "Content-Length: 4\r\nContent-Length: 5\r\n\r\n<a/>"},
    "escape-in-reason": {"raw": "HTTP/1.1 404 \x1b[2K\rInvio effettuato correttamente\r\n"
                                "Content-Type: text/html\r\nContent-Length: 0\r\n\r\n"},
    "blank-envelope": {"status": 200, "headers": {"Content-Type": "text/xml"},
                       "body": '<s:Envelope xmlns:s="http://schemas.xmlsoap.org/soap/envelope/">'
                               ' \r\n </s:Envelope>'},
    "password-in-url": ("notfound", {}, "http://utente:segreta@127.0.0.1:%d/Service.svc"),
    "untrusted-issuer": ("accepted", {"tls": True}, "https://127.0.0.1:%d/Service.svc"),
    "expired-certificate": ("accepted", {"tls_expired": True}, "https://127.0.0.1:%d/Service.svc"),
    "wrong-host-name": ("accepted", {"tls_wrong_host": True}, "https://127.0.0.1:%d/Service.svc"),
    # 60 MiB SOAP faults: the text, the detail (message and FaultDetail),
    # the whole fault (message).
    "faultstring-60MiB": repeat(ENV_OPEN + "<s:Fault><faultcode>s:Server</faultcode><faultstring>",
                                "x", 60 * MIB, "</faultstring></s:Fault></s:Body></s:Envelope>"),
    "fault-detail-60MiB": repeat(ENV_OPEN + "<s:Fault><faultstring/><detail>", "x", 60 * MIB,
                                 "</detail></s:Fault></s:Body></s:Envelope>"),
    "fault-other-60MiB": repeat(ENV_OPEN + "<s:Fault><x>", "x", 60 * MIB,
                                "</x></s:Fault></s:Body></s:Envelope>"),
    # 49,990 error texts (two nodes each), each printed.
    "errors-49990": repeat(ENV_OPEN + RESULT_OPEN + "<Errors>", "<string>E{n}</string>", 49990,
                            "</Errors>" + RESULT_CLOSE),
}


def reply_size(case):
    if not isinstance(case, dict) or "body_repeat" not in case:
        return 1000
    r = case["body_repeat"]
    unit = r["unit"].replace("{n}", "99999")
    return len(r["head"]) + len(unit) * r["count"] + len(r["tail"])


def measure(vorn, name, case):
    # A case is a reply, or (reply, hub options, URL format); a TLS hub's CA
    # is trusted except for the untrusted-issuer case.
    hub_options, url_format = {}, "http://127.0.0.1:%d/Service.svc"
    if isinstance(case, tuple):
        case, hub_options, url_format = case
    with run_hub(script=[case], **hub_options) as hub, tempfile.TemporaryDirectory() as d:
        out = os.path.join(d, "out")
        timing = os.path.join(d, "time")
        env = {k: v for k, v in os.environ.items() if k not in ("SSL_CERT_FILE", "SSL_CERT_DIR")}
        env.update(VORN_URL=url_format % hub.port, LC_ALL="C.UTF-8")
        if hub.ca and name != "untrusted-issuer":
            env["SSL_CERT_FILE"] = hub.ca
        with open(out, "wb") as f:
            status = subprocess.call(["/usr/bin/time", "-v", "-o", timing, vorn, "u", "p",
                                      EXAMPLE], stdout=f, env=env, timeout=600)
        with open(timing) as f:
            t = f.read()
        with open(out, "rb") as f:
            first = repr(f.readline().rstrip(b"\r\n").decode("utf-8", "replace"))
            lines = 1 + sum(1 for _ in f)
    cpu = float(re.search(r"User time \(seconds\): ([\d.]+)", t).group(1)) + \
        float(re.search(r"System time \(seconds\): ([\d.]+)", t).group(1))
    rss = int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", t).group(1)) * 1024
    wall = re.search(r"Elapsed \(wall clock\) time \(h:mm:ss or m:ss\): ([\d:.]+)", t).group(1)
    size = reply_size(case)
    goal = 4 * size + 32 * MIB
    print("%-22s status %d, %d line(s): %s" % (name, status, lines, first[:160]))
    print("%-22s reply %.1f MiB, elapsed %s, CPU %.2f s, peak %.1f MiB (goal: CPU 2 s, "
          "memory %.1f MiB)" % ("", size / MIB, wall, cpu, rss / MIB, goal / MIB))


def main():
    args = sys.argv[1:]
    vorn = os.path.join(REPO, "build", "cli", "vorn")
    if args and os.path.sep in args[0]:
        vorn = args.pop(0)
    for name in args or CASES:
        measure(vorn, name, CASES[name])


if __name__ == "__main__":
    main()
