"""The Dask recipe: a bag of the manifest's paths, a fixed count of paths a
partition (none empty, unlike a bag of the manifest's lines repartitioned
into more partitions than it has lines), each partition read with
vs_text.iter_extract on a worker process, written as JSON Lines partitions;
the records must equal those of `vstext extract --manifest` on the same
input."""
import json
import math

import dask.bag as db
from dask.distributed import Client, LocalCluster

from conftest import vstext_records


def extract_partition(paths):
    import vs_text  # imported on the worker
    return list(vs_text.iter_extract(list(paths), jobs=1))


def manifest_bag(manifest, paths_per_partition):
    """The README's bag: the manifest's paths, so many a partition."""
    with open(manifest) as lines:
        paths = [line.rstrip("\n") for line in lines if line.strip()]
    return db.from_sequence(paths, partition_size=paths_per_partition)


def test_records_on_a_local_cluster_equal_vstext_extract(corpus, tmp_path):
    root, manifest, names = corpus
    names = (names * 22)[:107]  # 107 lines, which 200 partitions of lines left 93 empty
    manifest.write_text("".join(n + "\n" for n in names))
    expected, _ = vstext_records(["--manifest", str(manifest)])
    partitions = math.ceil(107 / 10)

    with LocalCluster(n_workers=3, threads_per_worker=1, processes=True, dashboard_address=None) as cluster, \
            Client(cluster) as client:
        assert len(client.scheduler_info()["workers"]) == 3
        paths = manifest_bag(manifest, 10)
        assert paths.map_partitions(lambda p: [len(list(p))]).compute() == [10] * (partitions - 1) + [7]
        records = paths.map_partitions(extract_partition)
        out = tmp_path / "records"
        records.map(json.dumps).to_textfiles(str(out / "part-*.jsonl"))
        assert records.compute() == expected
        # client.map over the same manifest gives the same records.
        futures = client.map(lambda p: extract_partition([p]), names)
        assert [r for part in client.gather(futures) for r in part] == expected

    written = []
    parts = sorted(out.glob("part-*.jsonl"), key=lambda p: int(p.stem.split("-")[1]))
    assert len(parts) == partitions
    for part in parts:
        lines = part.read_text().splitlines()
        assert lines, part.name
        written += [json.loads(line) for line in lines]
    assert written == expected
