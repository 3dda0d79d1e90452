"""Google's services, faked on 127.0.0.1:443 by quorlin_fake_cloud from a script; the
requests it saw are read back from its log."""
import json
import os
import select
import subprocess

from .desktop import WAIT, Failure, stop_process, wait_for


class FakeCloud:
    def __init__(self, binary, folder, mode, script, name="fake"):
        self.script_path = os.path.join(folder, name + "-script.json")
        self.log_path = os.path.join(folder, name + "-log.jsonl")
        with open(self.script_path, "w", encoding="utf-8") as file:
            json.dump(script, file, ensure_ascii=False)
        open(self.log_path, "w").close()
        self.errors = open(os.path.join(folder, name + "-stderr.log"), "w")
        self.process = subprocess.Popen([binary, "--mode", mode, "--script", self.script_path, "--log",
                                         self.log_path, "--address", "127.0.0.1", "--port", "443"],
                                        stdout=subprocess.PIPE, stderr=self.errors, text=True)
        ready, _, _ = select.select([self.process.stdout], [], [], WAIT)
        line = self.process.stdout.readline().strip() if ready else ""
        if line != "ready":
            self.stop()
            raise Failure(f"the fake services did not start ({line!r}); see {name}-stderr.log")

    def events(self, kind=None):
        with open(self.log_path, encoding="utf-8") as file:
            events = [json.loads(line) for line in file if line.strip()]
        return [event for event in events if kind is None or event["event"] == kind]

    def wait_for_events(self, kind, count, limit=WAIT):
        return wait_for(lambda: len(self.events(kind)) >= count and self.events(kind), limit=limit,
                        what=f"{count} '{kind}' requests at the fake services", interval=0.1)

    def stop(self):
        stop_process(self.process)
        self.errors.close()
