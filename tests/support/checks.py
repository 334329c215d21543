"""What the tests that drive a built program from Python share: each check prints one line,
and the failed ones are kept for the exit status."""

failures = []


def check(condition, what):
    if condition:
        print(f"ok: {what}")
    else:
        print(f"FAILED: {what}")
        failures.append(what)
