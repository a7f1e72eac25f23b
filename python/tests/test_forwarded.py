"""Forwarded messages as documents of their own: the fields and words of a
message/rfc822 part, from vs_text.extract and vstext extract alike, against
those Python's email package reads in the part (get_payload(0))."""
import email
import email.policy
import email.utils
import json
import os
import subprocess

import vs_text

FORWARDED = (
    b"From: =?iso-8859-1?q?J=F6rg_M=FCller?= <jorg@example.de>\r\n"
    b"To: \"Doe, John\" <john@example.com>, ann@example.org\r\n"
    b"Subject: =?utf-8?q?Gr=C3=BC=C3=9Fe?= aus Bern\r\n"
    b"Date: Mon, 5 Jan 2024 16:30:00 EST\r\n"
    b"Message-ID: <20240105.1234@mail.example.de>\r\n"
    b"MIME-Version: 1.0\r\n"
    b"Content-Type: multipart/mixed; boundary=inner\r\n"
    b"\r\n"
    b"--inner\r\nContent-Type: text/plain\r\n\r\nThe minutes are attached.\r\n"
    b"--inner\r\nContent-Type: text/csv; name=\"minutes.csv\"\r\nContent-Disposition: attachment\r\n\r\n"
    b"item,owner\r\nbudget,ann\r\n"
    b"--inner--\r\n")

MAIL = (b"From: Ann <ann@example.org>\r\nSubject: Fwd: minutes\r\nMIME-Version: 1.0\r\n"
        b"Content-Type: multipart/mixed; boundary=outer\r\n\r\n"
        b"--outer\r\nContent-Type: text/plain\r\n\r\nSee the forwarded mail.\r\n"
        b"--outer\r\nContent-Type: message/rfc822\r\n\r\n" + FORWARDED +
        b"--outer--\r\n")


def expected_fields(msg):
    """The fields of a message as the records give them, read by Python's email package."""
    return {
        "from": [{"name": a.display_name or None, "address": a.addr_spec} for a in msg["From"].addresses],
        "to": [{"name": a.display_name or None, "address": a.addr_spec} for a in msg["To"].addresses],
        "subject": str(msg["Subject"]),
        "date_iso": email.utils.parsedate_to_datetime(str(msg["Date"])).isoformat(),
        "message_id": str(msg["Message-ID"]).strip("<>"),
    }


def test_a_forwarded_message_is_a_document_with_the_fields_pythons_email_package_reads():
    outer = email.message_from_bytes(MAIL, policy=email.policy.default)
    inner = outer.get_payload()[1].get_payload(0)
    expected = expected_fields(inner)
    assert expected["subject"] == "Grüße aus Bern"  # the fixture is what it claims to be
    words = inner.get_payload()[0].get_content().replace("\r\n", "\n")

    doc = vs_text.extract(MAIL)
    assert doc.body == "See the forwarded mail.\n[message: Grüße aus Bern]\n"
    assert [d.id for d in doc.documents] == ["<bytes>!1"]
    child = doc.documents[0]
    got = {
        "from": child.fields["addresses"]["from"],
        "to": child.fields["addresses"]["to"],
        "subject": child.fields["subject"],
        "date_iso": child.fields["date_iso"],
        "message_id": child.fields["message_id"],
    }
    assert got == expected
    assert child.body == words + "\n[attachment: minutes.csv]\n"  # every line of the body ends
    # Its attachment is its own document, not its parent's.
    assert [a.name for a in child.attachments] == ["minutes.csv"]
    csv = inner.get_payload()[1].get_content().replace("\r\n", "\n")
    assert csv == "item,owner\nbudget,ann"
    assert [(d.id, d.text) for d in child.documents] == [("<bytes>!1!1", csv)]


def test_vstext_extract_gives_the_same_documents(tmp_path):
    path = tmp_path / "m.eml"
    path.write_bytes(MAIL)
    run = subprocess.run([os.environ["VSTEXT"], "extract", "--no-progress", "--jobs", "1", str(path)],
                         capture_output=True, check=True)
    records = [json.loads(line) for line in run.stdout.splitlines()]
    doc = vs_text.extract(str(path))
    documents = [doc] + doc.documents + doc.documents[0].documents
    assert [(r["id"], r["subject"], r["body"], r["text"]) for r in records] == [
        (d.id, d.fields["subject"], d.body, d.text) for d in documents]
