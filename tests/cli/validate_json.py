#!/usr/bin/env python3
"""Validates a JSON document of zeltoc against the schema of its command.

    validate_json.py SCHEMA_DIR DOCUMENT

Exit 0 when it is valid, 1 with the errors on standard error when it is not, 77 when the
jsonschema module is not installed."""
import json
import sys

try:
    import jsonschema
except ImportError:
    print("python3-jsonschema is not installed", file=sys.stderr)
    sys.exit(77)


def main():
    schema_dir, path = sys.argv[1], sys.argv[2]
    with open(path, encoding="utf-8") as f:
        document = json.load(f)
    command = document.get("command")
    if not isinstance(command, str):
        print("the document has no \"command\"", file=sys.stderr)
        return 1
    try:
        with open(f"{schema_dir}/{command}.schema.json", encoding="utf-8") as f:
            schema = json.load(f)
    except FileNotFoundError:
        print(f"no schema for the command {command}", file=sys.stderr)
        return 1
    validator = jsonschema.Draft202012Validator(schema)
    errors = sorted(validator.iter_errors(document), key=lambda e: list(e.absolute_path))
    for error in errors:
        where = "/".join(str(p) for p in error.absolute_path) or "(document)"
        print(f"{command}: {where}: {error.message}", file=sys.stderr)
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
