"""What the outside-reference tests (tests/*/references.py) share: each check counted and each
failure kept with what it was, a summary and the exit status, and pelmorin-cli run with a refusal
told."""
import subprocess
import sys


class Tally:
    def __init__(self, name):
        self.name = name
        self.checks = 0
        self.failures = []

    def check(self, ok, what):
        """Counts a check and keeps `what` when it failed; gives `ok`."""
        self.checks += 1
        if not ok:
            self.failures.append(what)
        return ok

    def add_to_last(self, detail):
        """More words on the failure just kept."""
        self.failures[-1] += detail

    def report(self):
        """Every failure, the counts, and the exit status: 0 when all held, 1 otherwise."""
        for failure in self.failures:
            print(f'{self.name}: FAIL: {failure}', file=sys.stderr)
        print(f'{self.name}: {self.checks} checks, {len(self.failures)} failed')
        return 1 if self.failures else 0


def run_cli(cli, *args):
    """pelmorin-cli's run with these words; a refusal ends the test with the tool's message."""
    run = subprocess.run([cli, *args], capture_output=True, check=False)
    if run.returncode != 0:
        raise SystemExit(f'pelmorin-cli {" ".join(args)}: exit status {run.returncode}: {run.stderr.decode().strip()}')
    return run

