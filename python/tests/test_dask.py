"""The Dask recipe: a bag over a manifest, each partition read with
vs_text.iter_extract on a worker process, written as JSON Lines partitions;
the records must equal those of `vstext extract --manifest` on the same
input."""
import json

import dask.bag as db
from dask.distributed import Client, LocalCluster

from conftest import vstext_records


def extract_partition(paths):
    import vs_text  # imported on the worker
    return list(vs_text.iter_extract(list(paths), jobs=1))


def test_records_on_a_local_cluster_equal_vstext_extract(corpus, tmp_path):
    root, manifest, names = corpus
    names = names * 4  # enough for several partitions
    manifest.write_text("".join(n + "\n" for n in names))
    expected, _ = vstext_records(["--manifest", str(manifest)])

    with LocalCluster(n_workers=3, threads_per_worker=1, processes=True, dashboard_address=None) as cluster, \
            Client(cluster) as client:
        assert len(client.scheduler_info()["workers"]) == 3
        paths = db.read_text(str(manifest)).map(str.rstrip).filter(bool).repartition(npartitions=5)
        records = paths.map_partitions(extract_partition)
        out = tmp_path / "records"
        records.map(json.dumps).to_textfiles(str(out / "part-*.jsonl"))
        assert records.compute() == expected
        # client.map over the same manifest gives the same records.
        futures = client.map(lambda p: extract_partition([p]), names)
        assert [r for part in client.gather(futures) for r in part] == expected

    written = []
    for part in sorted(out.glob("part-*.jsonl"), key=lambda p: int(p.stem.split("-")[1])):
        written += [json.loads(line) for line in part.read_text().splitlines()]
    assert written == expected
