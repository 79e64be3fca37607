"""tsc --strict --noEmit over the page library's examples: every wrapper
used once against tavrine.d.ts (classic script) and the module form's
exports against tavrine.d.mts.

    typecheck.py TSC LIBRARY_FOLDER required|optional

Without TSC (empty) it fails when required, else exits 77 (skipped)."""
import os
import subprocess
import sys

CHECKS = [
    ["--target", "es2017", "--lib", "es2017,dom", "examples/every-wrapper.ts"],
    ["--target", "es2017", "--lib", "es2017,dom", "--module", "node16", "--moduleResolution", "node16",
     "examples/module-form.mts"],
]


def main():
    tsc, library, need = sys.argv[1], sys.argv[2], sys.argv[3]
    if not tsc:
        print("tsc not found: install node-typescript (Debian), or configure with "
              "-DTAVRINE_TYPECHECK=OFF to skip this check")
        return 1 if need == "required" else 77
    failed = 0
    for args in CHECKS:
        cmd = [tsc, "--strict", "--noEmit"] + args
        run = subprocess.run(cmd, cwd=library, capture_output=True, text=True)
        print(" ".join(cmd[1:]) + ": " + ("ok" if run.returncode == 0 else "failed"))
        sys.stdout.write(run.stdout + run.stderr)
        failed |= run.returncode != 0
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
