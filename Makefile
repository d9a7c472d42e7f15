# The two commands of the README.
.PHONY: test demo run build

test:
	bash scripts/test.sh

build:
	scripts/setup.sh && scripts/build.sh build

demo:
	bash scripts/demo.sh

run:
	bash scripts/run.sh
