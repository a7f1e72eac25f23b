"""A mail's addresses, ids, date and header fields, from vs_text.extract and
vstext extract alike, against Python's email package (headerregistry,
utils.parsedate_to_datetime)."""
import email
import email.policy
import email.header
import email.utils
import json
import os
import re
import subprocess

import pytest

import vs_text

ADDRESS_FIELDS = (("from", "From", "from"), ("sender", "Sender", "sender"), ("reply_to", "Reply-To", "replyTo"),
                  ("to", "To", "to"), ("cc", "Cc", "cc"), ("bcc", "Bcc", "bcc"))

# Header blocks, each with what it exercises.
CASES = {
    "encoded names, a quoted comma, a comment": (
        "From: =?utf-8?q?J=C3=B6rg_M=C3=BCller?= <jorg@example.de>\n"
        "To: \"Doe, John\" <john@example.com>, ann@example.org (Ann at home)\n"
        "Date: Fri, 5 Jan 2024 16:30:00 +0100\n"),
    "a group flattened, an empty group, Reply-To and Sender": (
        "From: Team <team@example.org>\n"
        "Sender: bot@example.org\n"
        "Reply-To: list@example.org\n"
        "To: Friends: a@example.org, \"B. B.\" <b@example.org>;, undisclosed-recipients:;\n"
        "Cc: c@example.org\n"
        "Bcc: d@example.org\n"),
    "ids and threading, folded": (
        "From: a@example.org\n"
        "Message-ID: <20240105.1234@mail.example.org>\n"
        "In-Reply-To: <parent@example.org> (the message of Jan 4)\n"
        "References: <root@example.org>\n"
        " <parent@example.org>\n"),
    "an obsolete zone and a wrong weekday": (
        "From: a@example.org\n"
        "Date: Mon, 5 Jan 2024 16:30:00 EST\n"),
    "a two-digit year, no seconds, GMT": (
        "From: a@example.org\n"
        "Date: 5 Jan 99 16:30 GMT\n"),
    "an unknown offset": (
        "From: a@example.org\n"
        "Date: Fri, 5 Jan 2024 16:30:00 -0000\n"),
    "a date that cannot be read": (
        "From: a@example.org\n"
        "Date: sometime next week\n"),
    "a folded, encoded subject among other fields": (
        "From: a@example.org\n"
        "Subject: =?iso-8859-1?q?Gr=FC=DFe?=\n"
        " aus Bern\n"
        "X-Mailer: Test 1.0\n"),
}


def python_fields(raw):
    msg = email.message_from_bytes(raw, policy=email.policy.default)
    addresses = {key: [{"name": a.display_name or None, "address": a.addr_spec} for a in msg[name].addresses]
                 if msg[name] is not None else [] for key, name, _ in ADDRESS_FIELDS}
    when = None
    if msg["Date"] is not None:
        try:
            when = email.utils.parsedate_to_datetime(str(msg["Date"]))
        except (TypeError, ValueError):
            when = None
    ids = lambda name: str(msg[name]).replace("<", " ").replace(">", " ").split() if msg[name] else []
    return {
        "addresses": addresses,
        "message_id": ids("Message-ID")[0] if msg["Message-ID"] else None,
        "in_reply_to": [i for i in ids("In-Reply-To") if "@" in i],
        "references": ids("References"),
        "datetime": when,
        # Every field unfolded with its encoded words decoded, not reformatted.
        "headers": [(name, str(email.header.make_header(email.header.decode_header(re.sub(r"\r?\n", "", value)))))
                    for name, value in email.message_from_bytes(raw, policy=email.policy.compat32).items()],
    }


def iso(when):
    """RFC 3339 as the records write it: an unknown offset (a naive datetime) is -00:00."""
    if when is None:
        return None
    return when.isoformat() if when.tzinfo else when.isoformat() + "-00:00"


@pytest.mark.parametrize("name", CASES)
def test_fields_are_those_of_pythons_email_package(name, tmp_path):
    raw = (CASES[name] + "MIME-Version: 1.0\nContent-Type: text/plain\n\nBody.\n").encode()
    expected = python_fields(raw)
    doc = vs_text.extract(raw)
    got = {key: doc.fields[key] for key in expected}
    assert got == expected
    assert doc.fields["date_iso"] == iso(expected["datetime"])

    # vstext extract writes the same fields under their JSON names.
    path = tmp_path / "m.eml"
    path.write_bytes(raw)
    run = subprocess.run([os.environ["VSTEXT"], "extract", "--no-progress", str(path)], capture_output=True,
                         check=True)
    record = json.loads(run.stdout)
    assert record["addresses"] == {json_key: expected["addresses"][key] for key, _, json_key in ADDRESS_FIELDS}
    assert (record["messageId"], record["inReplyTo"], record["references"]) == (
        expected["message_id"], expected["in_reply_to"], expected["references"])
    assert record["dateIso"] == iso(expected["datetime"])
    assert [tuple(h) for h in record["headers"]] == expected["headers"]
