#!/usr/bin/env python3
"""Writes what gputils knows of the catalogue's 12-bit, 14-bit and PIC18F chips as C++ data.

`gpasm -s -p CHIP` lists each configuration word (address, implemented bits, the erased chip's value)
and, per setting, its values. The chips' .inc headers give each value's one-line description: the
PIC18F headers' listing ";   NAME = VALUE   description", else the option's equate (the register with
only that value's bits changed) and its comment. Two outputs from the one reading:
  --output          the settings by name (src/config, part of the host's core);
  --defaults-output a header of each chip's configuration words and erased values, which the host and
                    the simulator both read, as both read the chips' documents.

usage: GenerateGputilsData.py --catalogue DeviceCatalogue.cpp --gpasm GPASM --headers DIR
                              --output FILE.cpp --defaults-output FILE.h
"""

import argparse
import re
import subprocess
import sys
from dataclasses import dataclass, field


@dataclass
class Option:
    name: str
    bits: int
    description: str = ""
    default: bool = False


@dataclass
class Setting:
    name: str
    address: int
    options: list = field(default_factory=list)

    @property
    def mask(self):
        mask = 0
        for option in self.options:
            mask |= option.bits
        return mask


@dataclass
class Word:
    address: int
    mask: int
    default: int
    settings: list = field(default_factory=list)


class GeneratorError(Exception):
    pass


def catalogue_chips(path):
    """The catalogue's chips that gputils describes: every PIC12F/PIC16F/PIC18F row, in catalogue order."""
    with open(path, encoding="utf-8") as source:
        names = re.findall(r'\.name\s*=\s*"(PIC[0-9A-Z]+)"', source.read())
    if not names:
        raise GeneratorError(f"{path}: no catalogue rows found")
    return names


def gpasm_words(gpasm, chip):
    processor = "p" + chip[3:].lower()
    run = subprocess.run([gpasm, "-s", "-p", processor], capture_output=True, text=True, check=False)
    if run.returncode != 0 or "Config Word" not in run.stdout:
        raise GeneratorError(f"gpasm -s -p {processor} gave no configuration words: {run.stderr.strip()}")
    header = re.search(r"^Header File\s*:\s*(\S+)", run.stdout, re.M)
    core = re.search(r"^Class\s*:\s*(\S+)", run.stdout, re.M)
    width = {"PIC12": 12, "PIC14": 14, "PIC16E": 8}.get(core[1] if core else "")
    if width is None:
        raise GeneratorError(f"gpasm -s -p {processor}: not a 12-bit, 14-bit or PIC18 core")
    words, setting = [], None
    for line in run.stdout.splitlines():
        if m := re.match(r"\s*Config Word\s*: address = 0x([0-9A-F]+), mask = 0x([0-9A-F]+), default = 0x([0-9A-F]+)",
                         line, re.I):
            words.append(Word(int(m[1], 16), int(m[2], 16), int(m[3], 16)))
            setting = None
        elif m := re.match(r"\s*Directive:\s*(\S+)", line):
            setting = Setting(m[1], words[-1].address)
            words[-1].settings.append(setting)
        elif m := re.match(r"\s*Option:\s*(\S+)\s*=\s*0x([0-9A-F]+)(\s*\(default\))?", line, re.I):
            setting.options.append(Option(m[1], int(m[2], 16), default=bool(m[3])))
    return words, header[1] if header else None, width


def header_text(path):
    with open(path, encoding="latin-1") as source:
        return source.read()


def header_listing(text):
    """{(setting, option): description} from the PIC18F headers' listing ";   WDTPS = 1024   1:1024"."""
    listing = {}
    for m in re.finditer(r"^;\s+(\w+)\s*=\s*(\w+)[ \t]+(\S.*?)\s*$", text, re.M):
        listing.setdefault((m[1].upper(), m[2].upper()), m[3])
    return listing


def header_sections(text):
    """{register address: [[(name, value, description), ...] per blank-line group]} of a chip's .inc."""
    lines = text.splitlines()
    addresses, sections, current = {}, {}, None
    for line in lines:
        if m := re.match(r"\s*(_CONFIG\w*)\s+EQU\s+H'([0-9A-F]+)'", line, re.I):
            addresses[m[1][1:].upper()] = int(m[2], 16)
        if m := re.match(r";-+\s*(CONFIG\w*) Options", line, re.I):
            current = sections.setdefault(m[1].upper(), [[]])
            continue
        if re.match(r";-+", line):
            current = None
            continue
        if current is None:
            continue
        if m := re.match(r"\s*_(\w+)\s+EQU\s+H'([0-9A-F]+)'\s*(?:;\s*(.*))?$", line, re.I):
            current[-1].append((m[1], int(m[2], 16), (m[3] or "").strip()))
        elif not line.strip() and current[-1]:
            current.append([])
    return {addresses[name]: [g for g in groups if g] for name, groups in sections.items() if name in addresses}


def describe(setting, word_width, groups, listing):
    """Each option's description: the header's listing line of setting and option, else the header line
    whose name holds setting and option and whose value is the register with only this option's bits
    cleared or set."""
    full = (1 << word_width) - 1
    mask = setting.mask
    for option in setting.options:
        option.description = listing.get((setting.name.upper(), option.name.upper()), "")
        if option.description:
            continue
        expected = (full & ~mask) | option.bits
        for group in groups:
            for name, value, description in group:
                tokens = name.upper().split("_")
                wanted = setting.name.upper().split("_"), option.name.upper().split("_")
                forms = (wanted[0] + wanted[1], wanted[1] + wanted[0])
                if value == expected and any(tokens[:len(form)] == form and len(tokens) - len(form) <= 1
                                             for form in forms):
                    option.description = description
                    break
            if option.description:
                break


def chip_data(chip, gpasm, headers):
    """The chip's configuration words and its settings."""
    words, header, width = gpasm_words(gpasm, chip)
    text = header_text(f"{headers}/{header}") if header else ""
    sections, listing = header_sections(text), header_listing(text)
    settings = []
    for word in words:
        groups = sections.get(word.address, [])
        for setting in word.settings:
            describe(setting, width, groups, listing)
        settings.extend(word.settings)
    return words, settings


def cpp_text(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def write_if_changed(path, text):
    try:
        with open(path, encoding="utf-8") as existing:
            if existing.read() == text:
                return
    except OSError:
        pass
    with open(path, "w", encoding="utf-8") as output:
        output.write(text)


def write_defaults(path, chips, version):
    out = [f"// Generated at build time from {version} (gpasm -s -p CHIP). Do not edit: the build writes it again.",
           "#pragma once", "", "#include <cstdint>", "#include <span>", "#include <string_view>", "",
           "namespace gputils {", "",
           "// One configuration word or byte: its address, the bits the chip implements, and the value the",
           "// chip holds erased (gputils' default; it may have bits outside the mask).",
           "struct ConfigWord {", "  std::uint32_t address;", "  std::uint32_t mask;", "  std::uint32_t erased;", "};",
           "", "struct ChipConfig {", '  std::string_view name;  // as the catalogue spells it: "PIC18F4550"',
           "  std::span<const ConfigWord> words;", "};", ""]
    for chip, words, _ in chips:
        out.append(f"inline constexpr ConfigWord k{chip}[] = {{")
        out.extend(f"    {{0x{w.address:X}, 0x{w.mask:X}, 0x{w.default:X}}}," for w in words)
        out.append("};")
    out.append("")
    out.append("inline constexpr ChipConfig kChips[] = {")
    out.extend(f'    {{"{chip}", k{chip}}},' for chip, _, _ in chips)
    out.append("};")
    out += ["", "// The configuration words of a chip by its catalogue name; empty if gputils does not have it.",
            "constexpr std::span<const ConfigWord> FindChipConfig(std::string_view name) {",
            "  for (const ChipConfig& chip : kChips)", "    if (chip.name == name) return chip.words;",
            "  return {};", "}", "", "}  // namespace gputils"]
    write_if_changed(path, "\n".join(out) + "\n")


def write_source(path, chips, version):
    out = [f"// Generated at build time from {version} (gpasm -s and the chips' .inc headers). Do not edit.",
           '#include "config/ConfigSettings.h"', "", "namespace vorel {", "", "namespace {", ""]
    for chip, _, settings in chips:
        for index, setting in enumerate(settings):
            out.append(f"constexpr ConfigOption k{chip}Options{index}[] = {{")
            for option in setting.options:
                out.append(f"    {{{cpp_text(option.name)}, 0x{option.bits:X}, {cpp_text(option.description)}}},")
            out.append("};")
        out.append(f"constexpr ConfigSetting k{chip}Settings[] = {{")
        for index, setting in enumerate(settings):
            default = next((o.bits for o in setting.options if o.default), setting.mask)
            out.append(f"    {{.name = {cpp_text(setting.name)}, .address = 0x{setting.address:X}, "
                       f".mask = 0x{setting.mask:X}, .defaultBits = 0x{default:X}, .options = k{chip}Options{index}}},")
        out.append("};")
        out.append("")
    out.append("}  // namespace")
    out.append("")
    out.append("extern const ChipSettings kGeneratedChipSettings[] = {")
    for chip, _, _ in chips:
        out.append(f"    {{{cpp_text(chip)}, k{chip}Settings}},")
    out.append("};")
    out.append(f"extern const std::size_t kGeneratedChipCount = {len(chips)};")
    out.append("")
    out.append("}  // namespace vorel")
    write_if_changed(path, "\n".join(out) + "\n")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--catalogue", required=True)
    parser.add_argument("--gpasm", required=True)
    parser.add_argument("--headers", required=True)
    parser.add_argument("--output", required=True)
    parser.add_argument("--defaults-output", required=True)
    args = parser.parse_args()
    try:
        run = subprocess.run([args.gpasm, "-v"], capture_output=True, text=True)
        version = ((run.stdout + run.stderr).strip().splitlines() or ["gputils"])[0]
        chips = [(chip, *chip_data(chip, args.gpasm, args.headers)) for chip in catalogue_chips(args.catalogue)]
        for chip, _, settings in chips:
            if not settings:
                raise GeneratorError(f"gputils lists no configuration setting for {chip}")
        write_source(args.output, chips, version)
        write_defaults(args.defaults_output, chips, version)
    except (GeneratorError, OSError) as error:
        print(f"GenerateGputilsData.py: {error}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
