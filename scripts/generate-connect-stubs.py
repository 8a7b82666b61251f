#!/usr/bin/env python3
"""Writes packages/vexo_api/connect/connect_services.h: one client class per service of the .proto
files in packages/vexo_api/proto/vexo, one typed method per procedure. Run it after a service changes;
the test of the stubs compares them with the generated descriptors.

    python3 scripts/generate-connect-stubs.py
"""
import os
import re
import shutil
import subprocess

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
proto_root = os.path.join(root, "packages", "vexo_api", "proto")
out_path = os.path.join(root, "packages", "vexo_api", "connect", "connect_services.h")

SERVICE = re.compile(r"service\s+(\w+)\s*\{(.*?)\n\}", re.S)
RPC = re.compile(r"rpc\s+(\w+)\s*\(\s*([\w.]+)\s*\)\s*returns\s*\(\s*(stream\s+)?([\w.]+)\s*\)")
PACKAGE = re.compile(r"^package\s+([\w.]+)\s*;", re.M)


def cpp_type(package, name):
    full = name if "." in name else package + "." + name
    return "::" + full.replace(".", "::")


services = []
for dirpath, _, files in sorted(os.walk(os.path.join(proto_root, "vexo"))):
    for file in sorted(files):
        if not file.endswith(".proto"):
            continue
        path = os.path.join(dirpath, file)
        text = open(path, encoding="utf-8").read()
        package = PACKAGE.search(text).group(1)
        include = os.path.relpath(path, proto_root)[: -len(".proto")] + ".pb.h"
        for service in SERVICE.finditer(text):
            rpcs = [(m.group(1), m.group(2), bool(m.group(3)), m.group(4)) for m in RPC.finditer(service.group(2))]
            services.append((package, service.group(1), include, rpcs))

lines = [
    "#pragma once",
    "",
    "// The typed stubs of the server interface: one client per service, one method per procedure, each",
    "// taking the request and the call options and answering a future (unary) or a single-subscription",
    "// stream (server streaming). They add nothing to the transport. Written by",
    "// scripts/generate-connect-stubs.py from the .proto files; do not edit by hand.",
    "//",
    "//     OperatorServiceClient operators(transport);",
    "//     auto info = co_await operators.getInfo(request, {.signal = deadline});",
    "",
]
for include in sorted({s[2] for s in services}):
    lines.append(f'#include "{include}"')
lines += ["", "#include <memory>", "", '#include "vexo_api/connect/connect_call.h"', "", "namespace vexo::api {", ""]
for package, name, _, rpcs in services:
    ns = package.replace(".", "::")
    client = name + "Client"
    lines.append(f"// {package}.{name}")
    lines.append(f"class {client} {{")
    lines.append("public:")
    lines.append(f"    explicit {client}(std::shared_ptr<ConnectCallTransport> transport) : transport_(std::move(transport)) {{}}")
    for method, request, streaming, response in rpcs:
        call = method[0].lower() + method[1:]
        req, resp = cpp_type(package, request), cpp_type(package, response)
        path = f"/{package}.{name}/{method}"
        if streaming:
            lines.append(f"    async::Stream<{resp}> {call}(const {req} &request, ConnectCallOptions options = {{}}) const {{")
            lines.append(f'        return connectServerStream<{resp}>(*transport_, QStringLiteral("{path}"), request, std::move(options));')
        else:
            lines.append(f"    async::Future<{resp}> {call}(const {req} &request, ConnectCallOptions options = {{}}) const {{")
            lines.append(f'        return connectUnary<{resp}>(*transport_, QStringLiteral("{path}"), request, std::move(options));')
        lines.append("    }")
    lines.append("")
    lines.append("private:")
    lines.append("    std::shared_ptr<ConnectCallTransport> transport_;")
    lines.append("};")
    lines.append("")
lines += ["}  // namespace vexo::api", ""]
open(out_path, "w", encoding="utf-8").write("\n".join(lines))
if shutil.which("clang-format"):
    subprocess.run(["clang-format", "-i", out_path], check=True, cwd=root)
print(f"{out_path}: {len(services)} services, {sum(len(s[3]) for s in services)} procedures")
