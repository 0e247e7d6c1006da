#!/usr/bin/python3
# Writes the tiny TorchScript stem models the tests load, into this script's folder. They are committed;
# run this only to remake them, with Debian's python3 and python3-torch (`/usr/bin/python3 make_models.py`).
# Every model is a fixed gain (or a cut) of its input, so a blend of chunks can be checked exactly, and
# running the script twice gives the same bytes.
import io
import json
import os
import zipfile
from typing import Dict

import torch
from torch import Tensor

HERE = os.path.dirname(os.path.abspath(__file__))


class Stacked(torch.nn.Module):
    """Four blocks: the input times 0.5, 0.25, 0.125 and 0.0625."""

    def forward(self, mix: Tensor) -> Tensor:
        return torch.stack([mix * 0.5, mix * 0.25, mix * 0.125, mix * 0.0625], dim=1)


class Halves(torch.nn.Module):
    """Two named outputs, each half the input."""

    def forward(self, audio: Tensor) -> Dict[str, Tensor]:
        return {"Vocals": audio * 0.5, "Accompaniment": audio * 0.5}


class Same(torch.nn.Module):
    def forward(self, audio: Tensor) -> Tensor:
        return audio * 1.0


class FirstHalf(torch.nn.Module):
    """Only the first 512 frames of a 1,024-frame input."""

    def forward(self, audio: Tensor) -> Tensor:
        return audio[..., :512] * 1.0


class VocalsOnly(torch.nn.Module):
    """Declares vocals and other but gives back vocals alone."""

    def forward(self, audio: Tensor) -> Dict[str, Tensor]:
        return {"vocals": audio * 0.5}


class Seven(torch.nn.Module):
    """Takes no tensor: its input is a number."""

    def forward(self, gain: float) -> Tensor:
        return torch.zeros(1, 2, 1024) + gain


MODELS = {
    "stacked4": (Stacked(), {"input_shape": "1,2,1024", "outputs": "sources:1,4,2,1024"}),
    # The same at 8 kHz, for long tracks made at that rate: no resampling, so a separation works chunk by
    # chunk.
    "stacked8k": (Stacked(), {"input_shape": "1,2,1024", "outputs": "sources:1,4,2,1024", "sample_rate": "8000"}),
    "perstem": (Halves(), {"input_shape": "1,2,1024", "outputs": "Vocals:1,2,1024;Accompaniment:1,2,1024",
                           "sample_rate": "48000", "compute_units": "CPU_AND_GPU"}),
    "narrow": (Same(), {"input_shape": "2,512", "outputs": "out:2,512"}),
    "deep": (Same(), {"input_shape": "1,1,2,4096", "outputs": "out:1,1,2,4096"}),
    "silent": (Same(), {"input_shape": "1,2,1024"}),
    "short": (FirstHalf(), {"input_shape": "1,2,1024", "outputs": "vocals:1,2,512"}),
    "twice": (Stacked(), {"input_shape": "1,2,1024", "outputs": "sources:1,4,2,1024",
                          "stems": "drums, bass, vocals, Vocals"}),
    "partial": (VocalsOnly(), {"input_shape": "1,2,1024", "outputs": "vocals:1,2,1024;other:1,2,1024"}),
    "number": (Seven(), {"input_shape": "1,2,1024", "outputs": "out:1,2,1024"}),
}


def write(name, module, metadata):
    scripted = torch.jit.script(module)
    buffer = io.BytesIO()
    torch.jit.save(scripted, buffer, _extra_files={"metadata.json": json.dumps(metadata, sort_keys=True)})
    # Copy the archive without its debug records (they hold this script's path) and with fixed dates, so
    # the bytes are the same wherever and whenever the script runs.
    buffer.seek(0)
    out = io.BytesIO()
    with zipfile.ZipFile(buffer) as source, zipfile.ZipFile(out, "w", zipfile.ZIP_STORED) as copy:
        for info in source.infolist():
            if info.filename.endswith(".debug_pkl"):
                continue
            entry = zipfile.ZipInfo(info.filename, date_time=(1980, 1, 1, 0, 0, 0))
            copy.writestr(entry, source.read(info.filename))
    with open(os.path.join(HERE, name + ".pt"), "wb") as f:
        f.write(out.getvalue())


if __name__ == "__main__":
    torch.manual_seed(0)
    for name, (module, metadata) in MODELS.items():
        write(name, module, metadata)
